/*
 * Builds the widgets that show master QC results. A QCResultRow takes its verdict once at
 * construction, lays out a clickable header and builds the file's QCCheckRow list hidden beneath
 * it; a QCPendingRow stands for a listed path without a result, and QCReleaseSection reuses
 * QCCheckRow for the batch. Colours are passed around as functions rather than values, so they can
 * be evaluated again when the theme changes. A click on a header runs the callback it was given,
 * and the open state changes when the owner calls setExpanded().
 */
#include "tools/checks/master_qc_rows.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"
#include "tools/checks/master_qc_rules.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Upper limit in pixels for the file name: a name 180 pixels wide gets a label of 181, one of 400
// pixels gets 260 and is elided in the middle.
constexpr int kQCNameWidth = 260;
// One width for the loudness and true-peak cells, so "-9.0 LUFS" and "-14.0 LUFS" take the same
// room and what follows does not shift with the digits.
constexpr int kQCNumberWidth = 80;

// The object name identifies the label among its siblings. The label belongs to the parent, so
// callers need not delete it.
QLabel* qcTextLabel(const QString& name, const QString& text, const QFont& font, ToolColour colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(font);
  // The lambda owns the colour function and calls it on each styling pass, so the label picks up
  // the current theme's colour instead of keeping the one it was built with.
  keepStyled(*label, [label, colour = std::move(colour)] { setTextColour(label, colour()); });
  return label;
}

// The severity is converted and captured by value, because the returned function outlives the
// string passed in.
ToolColour severityRole(const std::string& severity) {
  return [role = qs(severity)] { return severityColor(role); };
}

}  // namespace

// Symbol, label, value and want have fixed widths, so the columns of stacked rows line up without
// a shared grid: with the margin and spacing the hint starts at 11+14+8+140+8+100+8+110+8 = 407
// pixels. The hint has the only stretch factor and takes the remaining width. Changing one width
// moves the columns after it in file and release checks alike.
QCCheckRow::QCCheckRow(const TLVQCCheck& check, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("checkRow"));
  setProperty("code", qs(check.code));
  setProperty("severity", qs(check.severity));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(11, 3, 11, 3);
  row->setSpacing(8);
  row->setAlignment(Qt::AlignTop);
  auto* symbol = new ToolSymbolLabel(severityIcon(qs(check.severity)), 9, severityRole(check.severity), this);
  symbol->setFixedWidth(14);
  row->addWidget(symbol, 0, Qt::AlignTop);
  QLabel* label = qcTextLabel(QStringLiteral("label"), qs(check.label), pointFont(10),
                              toolRole(QStringLiteral("textPrimary")), this);
  label->setFixedWidth(140);
  row->addWidget(label, 0, Qt::AlignTop);
  // A passing value is dimmed like the limit beside it; a warning or failure takes its severity's
  // colour, so the measured number stands out.
  const ToolColour valueColour =
      check.severity == kQCOk ? toolRole(QStringLiteral("textDim")) : severityRole(check.severity);
  QLabel* value = qcTextLabel(QStringLiteral("value"), qs(check.value), monospacedFont(10), valueColour, this);
  value->setFixedWidth(100);
  // A list of values ("22050, 44100, 48000 Hz") wraps rather than being cut.
  value->setWordWrap(true);
  row->addWidget(value, 0, Qt::AlignTop);
  QLabel* want = qcTextLabel(QStringLiteral("want"), qs(check.want), monospacedFont(10),
                             toolRole(QStringLiteral("textDim")), this);
  want->setFixedWidth(110);
  row->addWidget(want, 0, Qt::AlignTop);
  QLabel* hint =
      qcTextLabel(QStringLiteral("hint"), qs(check.hint), pointFont(10), toolRole(QStringLiteral("textDim")), this);
  hint->setWordWrap(true);
  row->addWidget(hint, 1, Qt::AlignTop);
}

// The card passes an empty border function and shows the last path component, so two files of the
// same name in different folders look alike here.
QCPendingRow::QCPendingRow(const std::string& path, QWidget* parent)
    : ToolCard(toolRole(QStringLiteral("surface")), {}, parent) {
  setObjectName(QStringLiteral("pendingRow"));
  setRadius(7);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(11, 7, 11, 7);
  row->setSpacing(8);
  row->addWidget(new ToolSymbolLabel(QStringLiteral("circle.dotted"), 10, toolRole(QStringLiteral("textDim")), this));
  row->addWidget(qcTextLabel(QStringLiteral("name"), QFileInfo(qs(path)).fileName(), monospacedFont(11),
                             toolRole(QStringLiteral("textDim")), this));
  row->addStretch(1);
}

QCRowHeader::QCRowHeader(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("rowHeader"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

// The size comes from the layout that QCResultRow installs on the button, so the header is as
// large as its line of labels. The base size serves while no layout is set.
QSize QCRowHeader::sizeHint() const { return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint(); }

// QAbstractButton leaves painting pure virtual, so this override must exist even though it draws
// nothing; the child widgets paint themselves.
void QCRowHeader::paintEvent(QPaintEvent*) {
  // Plain: the line's own parts are all there is to see.
}

// The verdict is copied from the result, and the row keeps no reference to the result after
// construction. A changed result therefore needs a new row.
QCResultRow::QCResultRow(const TLVQCResult& result, std::function<void()> toggle, QWidget* parent)
    : ToolCard(toolRole(QStringLiteral("surface")),
               [this] {
                 // The border function reads the member through this each time it runs: a passing
                 // file gets the neutral line colour, any other verdict its severity colour at
                 // 0.35 opacity.
                 return verdict_ == kQCOk ? themeColor(QStringLiteral("line"))
                                          : withOpacity(severityColor(qs(verdict_)), 0.35);
               },
               parent),
      verdict_(result.verdict()) {
  setObjectName(QStringLiteral("resultRow"));
  setProperty("verdict", qs(verdict_));
  setRadius(7);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new QCRowHeader(this);
  // The row does not flip its own state on a click. It reports the click, and the chevron and the
  // checks follow when setExpanded() is called.
  connect(header_, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] { toggle(); });
  auto* line = new QHBoxLayout(header_);
  line->setContentsMargins(11, 8, 11, 8);
  line->setSpacing(9);
  auto* symbol = new ToolSymbolLabel(severityIcon(qs(verdict_)), 12, severityRole(verdict_), header_);
  symbol->setObjectName(QStringLiteral("verdictSymbol"));
  line->addWidget(symbol);
  auto* name = new MiddleElidedLabel(header_);
  name->setObjectName(QStringLiteral("name"));
  name->setFont(monospacedFont(11, QFont::Medium));
  name->setFullText(qs(result.name));
  // As wide as the name, up to the limit beyond which its middle gives way.
  name->setFixedWidth(std::min(kQCNameWidth, name->fontMetrics().horizontalAdvance(qs(result.name)) + 1));
  name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  keepStyled(*name, [name] { setTextColour(name, themeColor(QStringLiteral("textPrimary"))); });
  line->addWidget(name);
  // A file with an error shows that text in place of loudness, peak and format, so the numbers of
  // a failed measurement are not presented as results.
  if (!result.err.empty()) {
    line->addWidget(
        qcTextLabel(QStringLiteral("error"), qs(result.err), pointFont(10), severityRole(kQCFail), header_));
  } else {
    QLabel* lufs = qcTextLabel(QStringLiteral("lufs"), qcLoudnessText(result.lufs), monospacedFont(10),
                               toolRole(QStringLiteral("textDim")), header_);
    lufs->setFixedWidth(kQCNumberWidth);
    lufs->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(lufs);
    QLabel* peak = qcTextLabel(QStringLiteral("truePeak"), qcTruePeakText(result.truePeak), monospacedFont(10),
                               toolRole(QStringLiteral("textDim")), header_);
    peak->setFixedWidth(kQCNumberWidth);
    peak->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(peak);
    line->addWidget(qcTextLabel(QStringLiteral("format"), qcFormatText(result), monospacedFont(10),
                                toolRole(QStringLiteral("textDim")), header_));
  }
  // The stretch takes the spare width, which keeps the badge and the chevron at the right edge
  // whatever the name's length.
  line->addStretch(1);
  // The badge holds one number, and failures take precedence: 2 failures with 3 warnings shows 2
  // in the failure colour, 0 with 3 shows 3 in the warning colour, and with neither there is no
  // badge.
  const int64_t fails = result.failCount(), warns = result.warnCount();
  if (fails > 0 || warns > 0)
    line->addWidget(qcTextLabel(QStringLiteral("countBadge"), QString::number(fails > 0 ? fails : warns),
                                monospacedFont(10, QFont::Bold), severityRole(fails > 0 ? kQCFail : kQCWarn), header_));
  chevron_ = new ToolSymbolLabel(QStringLiteral("chevron.right"), 9, toolRole(QStringLiteral("textDim")), header_);
  chevron_->setObjectName(QStringLiteral("chevron"));
  line->addWidget(chevron_);
  column->addWidget(header_);

  // All check rows are built here, up front, so opening and closing the row later is a matter of
  // visibility alone.
  checks_ = new QWidget(this);
  checks_->setObjectName(QStringLiteral("checks"));
  auto* list = new QVBoxLayout(checks_);
  list->setContentsMargins(0, 0, 0, 4);
  list->setSpacing(0);
  auto* divider = new ToolCard(toolRole(QStringLiteral("line")), {}, checks_);
  divider->setRadius(0);
  divider->setFixedHeight(1);
  list->addWidget(divider);
  for (const TLVQCCheck& check : result.checks) list->addWidget(new QCCheckRow(check, checks_));
  // Starts closed, in step with the initial value of expanded_ and the right-pointing chevron.
  checks_->setVisible(false);
  column->addWidget(checks_);
}

// Keeps the flag, the chevron and the visibility of the checks in step. Calling it again with the
// same value leaves the row as it is, so the pane can apply it to its rows on each refresh.
void QCResultRow::setExpanded(bool expanded) {
  expanded_ = expanded;
  chevron_->setSymbol(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                      toolRole(QStringLiteral("textDim")));
  checks_->setVisible(expanded);
}

QCReleaseSection::QCReleaseSection(QWidget* parent)
    : ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), parent) {
  setObjectName(QStringLiteral("releaseSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 9, 0, 9);
  column->setSpacing(5);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("qc_release"));
  title->setFont(letterSpaced(monospacedFont(10, QFont::DemiBold), 1));
  title->setContentsMargins(11, 0, 11, 0);
  // The text is set inside the styling callback together with the colour, so both are looked up
  // anew when it runs.
  keepStyled(*title, [title] {
    title->setText(talvenLocalized(QStringLiteral("qc_release")).toUpper());
    setTextColour(title, themeColor(QStringLiteral("textDim")));
  });
  column->addWidget(title);
  // The check rows live in a container of their own, so showChecks() can empty its layout without
  // touching the title.
  rows_ = new QWidget(this);
  auto* rows = new QVBoxLayout(rows_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(5);
  column->addWidget(rows_);
}

// Replaces the previous rows completely. An empty list leaves just the title, and the pane hides
// the section in that case.
void QCReleaseSection::showChecks(const std::vector<TLVQCCheck>& checks) {
  QLayout* rows = rows_->layout();
  // takeAt() hands over the layout item but not its widget, so both are deleted. It returns null
  // once the layout is empty, which ends the loop.
  while (QLayoutItem* item = rows->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const TLVQCCheck& check : checks) rows->addWidget(new QCCheckRow(check, rows_));
}
