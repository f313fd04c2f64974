/*
 * Builds the labels that show a fold run and fills them from plain values worked out elsewhere.
 * The constructors only lay out empty cells and keep pointers to them, with Qt's parent widgets
 * owning the labels. Each showResult then asks fold_result_rules for texts, keys and colour roles,
 * and writes every cell again, colours included, so a repeated call also picks up a new language
 * or theme. Roles become colours through foldRoleColour and note keys become text through
 * noteText, so neither class holds any limit or judgement itself.
 */
#include "tools/fold/fold_result_blocks.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/fold/fold_result_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Shared by the table's header and its rows, so that the columns line up: the two numbers end at
// 130 + 90 + 90 = 310 and the note starts there.
constexpr int kLabelWidth = 130;
constexpr int kFoldNumberWidth = 90;
constexpr int kArrowWidth = 40;

// A verdict word's colour, or a theme role's.
QColor foldRoleColour(const std::string& role) {
  // The three verdict words take the severity colours. Any other role is handed to the theme under
  // its own name, so a new role in the rules needs a theme colour of that name.
  const QString name = QString::fromStdString(role);
  if (role == "ok" || role == "warn" || role == "fail") return severityColor(name);
  return themeColor(name);
}

// A note's text: the key's, filled with its number when it takes one.
QString noteText(const std::string& key, const std::string& number) {
  // An empty key means no note and gives an empty text, whatever the number holds. An empty number
  // means the text has nothing to fill in.
  if (key.empty()) return {};
  const QString name = QString::fromStdString(key);
  return number.empty() ? talvenLocalized(name) : talvenLocalizedFormat(name, {QString::fromStdString(number)});
}

QLabel* label(const QString& name, const QFont& shownIn, QWidget* parent) {
  auto* shown = new QLabel(parent);
  shown->setObjectName(name);
  // QLabel guesses the format by default, so a text that looks like markup would be rendered as
  // rich text.
  shown->setTextFormat(Qt::PlainText);
  shown->setFont(shownIn);
  return shown;
}

}  // namespace

FoldVerdictSummary::FoldVerdictSummary(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("verdictSummary"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  columns_[0] = column(1);
  // A Column holds only its three labels. Their common parent is the frame that column() built,
  // and that frame is what the row has to take in.
  row->addWidget(columns_[0].label->parentWidget(), 1);
  auto* arrow = new ToolSymbolLabel(QStringLiteral("arrow.right"), 14, toolRole(QStringLiteral("textDim")), this);
  auto* arrowFrame = new QWidget(this);
  arrowFrame->setFixedWidth(kArrowWidth);
  auto* centred = new QHBoxLayout(arrowFrame);
  centred->setContentsMargins(0, 0, 0, 0);
  centred->addWidget(arrow, 0, Qt::AlignCenter);
  row->addWidget(arrowFrame);
  columns_[1] = column(2);
  row->addWidget(columns_[1].label->parentWidget(), 1);

  // The verdict keeps its width; the two figures share what is left.
  auto* verdictColumn = new QWidget(this);
  // Kept because showResult sets this widget's minimum width anew for each text.
  verdictColumn_ = verdictColumn;
  auto* stack = new QVBoxLayout(verdictColumn);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(3);
  auto* line = new QHBoxLayout;
  line->setSpacing(5);
  icon_ = new ToolSymbolLabel(QStringLiteral("checkmark.circle.fill"), 12, toolRole(QStringLiteral("ok")), verdictColumn);
  icon_->setObjectName(QStringLiteral("verdictIcon"));
  line->addWidget(icon_, 0, Qt::AlignVCenter);
  verdict_ = label(QStringLiteral("verdictLine"), monospacedFont(11, QFont::DemiBold), verdictColumn);
  line->addWidget(verdict_, 0, Qt::AlignVCenter);
  stack->addLayout(line);
  // The alignment can only be set once the stack contains the line, so this has to follow
  // addLayout.
  stack->setAlignment(line, Qt::AlignRight);
  passes_ = label(QStringLiteral("passes"), monospacedFont(9), verdictColumn);
  stack->addWidget(passes_, 0, Qt::AlignRight);
  row->addWidget(verdictColumn, 0, Qt::AlignVCenter);
}

// Builds one figure column, whose number goes into the object names, as in "column1_value". The
// frame is reached later through the labels' parent, so all three labels must stay its direct
// children.
FoldVerdictSummary::Column FoldVerdictSummary::column(int number) {
  auto* frame = new QWidget(this);
  // The ignored width hint lets the two columns, with equal stretch, split the space evenly
  // however long their texts are.
  frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* stack = new QVBoxLayout(frame);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(3);
  const QString prefix = QStringLiteral("column%1_").arg(number);
  Column made{label(prefix + QStringLiteral("label"), letterSpaced(monospacedFont(8, QFont::DemiBold), 1), frame),
              label(prefix + QStringLiteral("value"), monospacedFont(22, QFont::Medium), frame),
              label(prefix + QStringLiteral("note"), pointFont(9), frame)};
  for (QLabel* each : {made.label, made.value, made.note}) stack->addWidget(each, 0, Qt::AlignLeft);
  stack->addStretch(1);  // a column without a third line keeps its figure level with the other's
  return made;
}

void FoldVerdictSummary::showResult(const TLVFoldResult& res, const TLVFoldSetup& setup) {
  const std::array<FoldVerdictColumn, 2> shown = foldVerdictColumns(res, setup);
  const QColor dim = themeColor(QStringLiteral("textDim"));
  for (size_t i = 0; i < shown.size(); ++i) {
    const Column& cells = columns_[i];
    cells.label->setText(talvenLocalized(QString::fromStdString(shown[i].labelKey)).toUpper());
    setTextColour(cells.label, dim);
    cells.value->setText(QString::fromStdString(shown[i].value));
    setTextColour(cells.value, foldRoleColour(shown[i].role));
    // The bare role stays readable on the label, without having to compare colours.
    cells.value->setProperty("role", QString::fromStdString(shown[i].role));
    // Only the label's visibility changes here. The stretch at the foot of the column takes up the
    // space of a hidden note, so the figures stay level.
    cells.note->setVisible(!shown[i].noteKey.empty());
    cells.note->setText(noteText(shown[i].noteKey, shown[i].noteNumber));
    setTextColour(cells.note, withOpacity(dim, 0.7));
  }
  // The icon and the colour follow the run's own verdict, while the wording below is judged
  // against the setup passed in. After a changed target the two can therefore differ until the
  // next run.
  const QString word = QString::fromStdString(res.verdict());
  const QColor colour = severityColor(word);
  // The function works out the colour anew on each call. It copies the word because the local one
  // ends with this method.
  icon_->setSymbol(severityIcon(word), [word] { return severityColor(word); });
  const FoldVerdictLine line = foldVerdictLine(res, setup);
  verdict_->setText(noteText(line.key, line.number));
  setTextColour(verdict_, colour);
  passes_->setText(talvenLocalizedFormat(QStringLiteral("fo_passes"), {res.iterationsUsed}));
  setTextColour(passes_, dim);
  // Must come after both texts are set, since the hint is measured from them. Without it the two
  // stretching columns could squeeze the verdict.
  verdictColumn_->setMinimumWidth(verdictColumn_->sizeHint().width());
}

FoldResultTable::FoldResultTable(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("resultRows"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->addWidget(
      new ToolTableHeader({{QString(), kLabelWidth, Qt::AlignLeft | Qt::AlignVCenter},
                           {QStringLiteral("fo_before"), kFoldNumberWidth, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("fo_after"), kFoldNumberWidth, Qt::AlignRight | Qt::AlignVCenter},
                           {QString(), 0, Qt::AlignLeft | Qt::AlignVCenter}},
                          9, this));
  // The count has to match rows_ and the array that foldResultRows returns. Object names count
  // from 1, so rows_[0] holds "row1_label" and its neighbours.
  for (int i = 0; i < 6; ++i) {
    auto* line = new QWidget(this);
    const QString prefix = QStringLiteral("row%1_").arg(i + 1);
    line->setObjectName(prefix + QStringLiteral("line"));
    auto* cells = new QHBoxLayout(line);
    cells->setContentsMargins(0, 3, 0, 3);
    cells->setSpacing(0);
    const QFont cellFont = monospacedFont(11);
    Row& row = rows_[i];
    row.label = label(prefix + QStringLiteral("label"), cellFont, line);
    row.label->setFixedWidth(kLabelWidth);
    row.before = label(prefix + QStringLiteral("before"), cellFont, line);
    row.before->setFixedWidth(kFoldNumberWidth);
    row.before->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.after = label(prefix + QStringLiteral("after"), cellFont, line);
    row.after->setFixedWidth(kFoldNumberWidth);
    row.after->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.note = label(prefix + QStringLiteral("note"), pointFont(10), line);
    // Keeps the left-aligned note clear of the right-aligned number that ends just before it.
    row.note->setContentsMargins(12, 0, 0, 0);
    row.note->setMinimumWidth(0);
    // A long note is cut off at the edge and does not widen the table or push the number columns.
    row.note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QLabel* cell : {row.label, row.before, row.after}) cells->addWidget(cell);
    cells->addWidget(row.note, 1);
    stack->addWidget(line);
  }
}

void FoldResultTable::showResult(const TLVFoldResult& res, const TLVFoldSetup& setup) {
  const std::array<FoldResultRow, 6> shown = foldResultRows(res, setup);
  for (size_t i = 0; i < shown.size(); ++i) {
    const FoldResultRow& values = shown[i];
    const Row& row = rows_[i];
    const QString title = QString::fromStdString(values.label);
    // Unit names such as "LUFS" and "dBTP" are shown as they stand. Only labels marked as keys are
    // looked up.
    row.label->setText(values.labelIsKey ? talvenLocalized(title) : title);
    setTextColour(row.label, themeColor(QStringLiteral("textPrimary")));
    row.before->setText(QString::fromStdString(values.before));
    setTextColour(row.before, themeColor(QStringLiteral("textDim")));
    row.after->setText(QString::fromStdString(values.after));
    setTextColour(row.after, foldRoleColour(values.afterRole));
    row.after->setProperty("role", QString::fromStdString(values.afterRole));
    // A row without a note gets an empty text here, which also clears the note left by an earlier
    // result.
    row.note->setText(noteText(values.noteKey, values.noteNumber));
    setTextColour(row.note, foldRoleColour(values.noteRole));
  }
}
