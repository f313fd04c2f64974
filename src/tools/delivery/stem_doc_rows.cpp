/*
 * Builds the widgets that show a scan's results: table rows, findings rows and the verdict badge.
 * A row is assembled once from a record, with cell texts from the rules functions and colours
 * taken from the theme at that moment, and is not updated afterwards. The badge is the lasting
 * piece: it keeps the current verdict as a word, and its symbol, text and painted plate all derive
 * their colour from that word.
 */
#include "tools/delivery/stem_doc_rows.h"

#include "analysis/tool_table_cell.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/delivery/stem_doc_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <iterator>

namespace {

// Must equal the width of the first entry in stemDocColumns, also 250, or the value cells no
// longer stand under their titles.
constexpr int kDocNameWidth = 250;
constexpr int kDocMarkPoints = 9;
constexpr int kNameSpacing = 5;
constexpr int kDocCellInset = 3;

QLabel* textCell(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // File names and finding texts are shown literally. Left to itself, QLabel guesses the format,
  // and a name holding something like "<b>" would be drawn as markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  setTextColour(label, colour);
  return label;
}

// One line, shortened in its middle to the width.
QLabel* elidedCell(const QString& text, int width, const QFont& font, const QColor& colour, QWidget* parent) {
  // Measured with the same font the label then uses, otherwise the shortened text might not fit
  // the fixed width. Cutting in the middle keeps both the start of a name and its extension
  // visible, and the tooltip holds the full text.
  QLabel* label = textCell(QFontMetrics(font).elidedText(text, Qt::ElideMiddle, width), font, colour, parent);
  label->setFixedWidth(width);
  label->setToolTip(text);
  return label;
}

QHBoxLayout* rowLayout(QWidget& row, int spacing, int inset) {
  // Inside a list the texts would take the list's text role; they keep the window's, which they are given.
  row.setBackgroundRole(QPalette::Window);
  auto* line = new QHBoxLayout(&row);
  line->setContentsMargins(0, inset, 0, inset);
  line->setSpacing(spacing);
  return line;
}

// Lays out the severity mark, an optional reference mark and the file name in a fixed width. The
// name gets what the marks leave over, so it has to be added last, once the room is known.
QWidget* nameCell(const TLVDocFile& file, const std::vector<TLVDocFinding>& findings, const QFont& font,
                  QWidget* parent) {
  auto* cell = new QWidget(parent);
  cell->setObjectName(QStringLiteral("nameCell"));
  cell->setFixedWidth(kDocNameWidth);
  QHBoxLayout* line = rowLayout(*cell, kNameSpacing, 0);
  // Findings are tied to a file by its name alone, so records that share a name show the same
  // severity.
  const QString severity = qs(fileSeverity(findings, file.name));
  // The colour function captures the severity by value because the label outlives this call and
  // may ask for its colour later.
  line->addWidget(new ToolSymbolLabel(
      severityIcon(severity), kDocMarkPoints, [severity] { return severityColor(severity); }, cell));
  // 250 - 9 - 5 leaves 236 for the name; the reference mark takes another 9 + 5, leaving 222. A
  // further mark in this cell has to be subtracted in the same way.
  int room = kDocNameWidth - kDocMarkPoints - kNameSpacing;
  if (file.isReference) {
    auto* target =
        new ToolSymbolLabel(QStringLiteral("target"), kDocMarkPoints, toolRole(QStringLiteral("accent")), cell);
    target->setToolTip(talvenLocalized(QStringLiteral("sd_is_reference")));
    line->addWidget(target);
    room -= kDocMarkPoints + kNameSpacing;
  }
  line->addWidget(elidedCell(qs(file.name), room, font, themeColor(QStringLiteral("textPrimary")), cell));
  line->addStretch(1);
  return cell;
}

QWidget* offsetCell(const TLVDocFile& file, const QFont& font, QWidget* parent) {
  auto* cell = new QWidget(parent);
  cell->setObjectName(QStringLiteral("offsetCell"));
  // With its width hint ignored, a long offset text can't widen the row; the cell lives on the
  // stretch that stemDocFileRow gives it.
  cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QHBoxLayout* line = rowLayout(*cell, 4, 0);
  // In line with its column's title.
  line->setContentsMargins(kDocCellInset, 0, kDocCellInset, 0);
  // The rule decides the kind and supplies text for a real offset only; the other two kinds get
  // their localised words here.
  const StemDocOffsetCell shown = stemDocOffsetCell(file);
  QString text, role;
  switch (shown.kind) {
    case StemDocOffsetCell::Kind::reference:
      text = talvenLocalized(QStringLiteral("sd_reference"));
      role = QStringLiteral("accent");
      break;
    case StemDocOffsetCell::Kind::aligned:
      text = talvenLocalized(QStringLiteral("sd_aligned"));
      role = QStringLiteral("textDim");
      break;
    case StemDocOffsetCell::Kind::offset:
      text = qs(shown.text);
      role = QStringLiteral("warn");
      break;
  }
  QLabel* label = textCell(text, font, themeColor(role), cell);
  label->setObjectName(QStringLiteral("offsetText"));
  label->setProperty("role", role);
  line->addWidget(label);
  // Polarity is shown apart from the offset kind, so a flipped file that lies within the tolerance
  // reads as aligned and still carries this mark.
  if (file.polarityFlip) {
    auto* flip = new ToolSymbolLabel(QStringLiteral("plusminus.circle.fill"), kDocMarkPoints,
                                     toolRole(QStringLiteral("warn")), cell);
    flip->setToolTip(talvenLocalized(QStringLiteral("sd_g_polarity")));
    line->addWidget(flip);
  }
  line->addStretch(1);
  return cell;
}

}  // namespace

// The badge starts from the "ok" that verdict_ is initialised with, so symbol and colours are
// defined before the first showVerdict; the text stays empty until then.
StemDocBadge::StemDocBadge(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("verdictBadge"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(10, 5, 10, 5);
  line->setSpacing(6);
  // The function captures the badge and not a colour, so it answers with the verdict held when it
  // is called.
  symbol_ = new ToolSymbolLabel(severityIcon(verdict_), 12, [this] { return severityColor(verdict_); }, this);
  line->addWidget(symbol_);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("verdictText"));
  text_->setFont(monospacedFont(11, QFont::DemiBold));
  line->addWidget(text_);
  keepStyled(*this, [this] {
    setTextColour(text_, severityColor(verdict_));
    update();
  });
}

void StemDocBadge::showVerdict(const QString& verdict, const QString& text) {
  // Stored before anything else, since the symbol's colour function and paintEvent both read
  // verdict_.
  verdict_ = verdict;
  symbol_->setSymbol(severityIcon(verdict), [this] { return severityColor(verdict_); });
  text_->setText(text);
  setTextColour(text_, severityColor(verdict));
  setAccessibleName(text);
  // The size policy is fixed and the new text may be longer or shorter, so the badge resizes
  // itself and then tells the layout around it. The update that follows repaints the plate even
  // when the size stays the same and only the colour differs.
  adjustSize();
  updateGeometry();
  update();
}

QString StemDocBadge::text() const { return text_->text(); }

void StemDocBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour = severityColor(verdict_);
  QPainterPath plate;
  // A pen 1 wide is centred on its path, so half of it would fall outside the widget. Moving the
  // path in by 0.5 on each side keeps the whole outline visible and aligned to pixels.
  plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  // The fill goes first so that the outline is drawn over its edge.
  painter.fillPath(plate, withOpacity(colour, 0.14));
  painter.setPen(QPen(withOpacity(colour, 0.45), 1));
  painter.drawPath(plate);
}

QString severityLabel(const QString& severity) {
  if (severity == QLatin1String("fail")) return talvenLocalized(QStringLiteral("sd_sev_fail"));
  if (severity == QLatin1String("warn")) return talvenLocalized(QStringLiteral("sd_sev_warn"));
  return talvenLocalized(QStringLiteral("sd_sev_ok"));
}

QWidget* stemDocFileRow(const TLVDocFile& file, const std::vector<TLVDocFinding>& findings, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("fileRow"));
  QHBoxLayout* line = rowLayout(*row, 0, 1);
  const QFont font = monospacedFont(11);
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  line->addWidget(nameCell(file, findings, font, row));
  // These must stay in the order of stemDocColumns from its second entry on, because the loop
  // below pairs them by position. The last two are levels with their floors, -70 and -144; a value
  // at or under its floor becomes a dash.
  const QString values[] = {qs(stemDocRateCell(file)),
                            qs(stemDocBitsCell(file)),
                            QString::number(file.channels),
                            qs(formatC("%.2f", file.seconds)),
                            qs(stemDocLevelCell(file.lufs, -70)),
                            qs(stemDocLevelCell(file.truePeakDB, -144))};
  for (size_t i = 0; i < std::size(values); ++i) {
    // Shifted by one because column 0 is the name cell: values[0] gets "sd_col_rate" with width 70
    // and values[5] gets "dBTP" with width 64. The last column, the offset, is added after the
    // loop.
    const StemDocColumn& column = stemDocColumns[i + 1];
    // The cast is unchecked, so it holds only as long as toolTableCell returns a QLabel.
    auto* cell = static_cast<QLabel*>(toolTableCell(values[i], column.width, Qt::AlignRight | Qt::AlignVCenter, row));
    cell->setObjectName(QLatin1String(column.key));
    cell->setContentsMargins(kDocCellInset, 0, kDocCellInset, 0);
    cell->setFont(font);
    setTextColour(cell, primary);
    line->addWidget(cell);
  }
  // The one item with a stretch factor, matching the column width of 0 that stands for the free
  // width.
  line->addWidget(offsetCell(file, font, row), 1);
  return row;
}

QWidget* findingRow(const TLVDocFinding& finding, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("findingRow"));
  QHBoxLayout* line = rowLayout(*row, 8, 2);
  const QString severity = qs(finding.severity);
  const QColor colour = severityColor(severity);
  auto* icon = new QWidget(row);
  // The symbol is centred in a box of fixed width, so the severity labels line up below each other
  // however wide a symbol is drawn.
  icon->setFixedWidth(16);
  auto* iconLine = new QHBoxLayout(icon);
  iconLine->setContentsMargins(0, 0, 0, 0);
  iconLine->addWidget(new ToolSymbolLabel(severityIcon(severity), 11, [severity] { return severityColor(severity); },
                                          icon),
                      0, Qt::AlignCenter);
  line->addWidget(icon);
  const QString label = severityLabel(severity);
  QLabel* labelCell = textCell(label, monospacedFont(9, QFont::Bold), colour, row);
  labelCell->setObjectName(QStringLiteral("severityLabel"));
  labelCell->setFixedWidth(42);
  line->addWidget(labelCell);
  // A finding with no file name concerns the set as a whole; it gets the localised group word in
  // the accent colour in place of a name.
  const bool group = finding.file.empty();
  QLabel* file = elidedCell(group ? talvenLocalized(QStringLiteral("sd_group")) : qs(finding.file), 180,
                            monospacedFont(10), themeColor(group ? QStringLiteral("accent") : QStringLiteral("textDim")),
                            row);
  file->setObjectName(QStringLiteral("findingFile"));
  line->addWidget(file);
  QLabel* text = textCell(qs(finding.text), pointFont(11), themeColor(QStringLiteral("textPrimary")), row);
  text->setObjectName(QStringLiteral("findingText"));
  // Ignoring the hint keeps a long text from setting the width of the row, whose size hint becomes
  // the list item's.
  text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  line->addWidget(text, 1);
  row->setAccessibleName(label + QStringLiteral(" · ") + qs(finding.file) + QStringLiteral(" · ") + qs(finding.text));
  return row;
}
