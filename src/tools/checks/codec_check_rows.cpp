/*
 * Paints a preset tile by hand and assembles a result row from labels. The tile's sizeHint and
 * paintEvent use the same insets, spacings and fonts, so a change to one has to be followed in the
 * other or the texts no longer fit. A row begins with a fixed column for verdict and name and then
 * branches: a failed result gets one wide error cell, a compared one its value cells. Cell texts
 * come from codecRowTexts, widths and alignment from codecCheckColumns.
 */
#include "tools/checks/codec_check_rows.h"

#include "analysis/tool_table_cell.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/checks/codec_check_rules.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kTileSymbolPoints = 9;
constexpr int kTileSpacing = 4;
constexpr int kTileInsetX = 8;
constexpr int kTileInsetY = 5;
constexpr qreal kTileRadius = 5;
constexpr int kCodecCellInset = 3;
constexpr int kCodecMarkPoints = 9;
constexpr int kMarkSpacing = 5;

// Both measuring and painting take their fonts from these two functions, which keeps the computed
// size true to what is drawn.
QFont tileNameFont() { return pointFont(10, QFont::Medium); }
QFont tileLineFont() { return monospacedFont(8); }

QLabel* valueCell(const QString& name, const std::string& text, const CodecCheckColumn& column, const QColor& colour,
                  QWidget* parent) {
  // The cast is unchecked: it relies on toolTableCell handing back a QLabel. The casts and names
  // matter to callers too, since cells are told apart by object name.
  auto* cell = static_cast<QLabel*>(toolTableCell(
      qs(text), column.width, (column.trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, parent));
  cell->setObjectName(name);
  cell->setContentsMargins(kCodecCellInset, 0, kCodecCellInset, 0);
  cell->setFont(monospacedFont(11));
  setTextColour(cell, colour);
  return cell;
}

}  // namespace

CodecPresetTile::CodecPresetTile(const TLVCodecPreset& preset, QWidget* parent)
    : QAbstractButton(parent), preset_(preset) {
  setObjectName(qs("tile_" + preset.id));
  setCursor(Qt::PointingHandCursor);
  // Fixed in both directions keeps a layout from stretching or squeezing the tile, so it gets
  // exactly its sizeHint.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  followLanguage(*this, [this] { setToolTip(talvenLocalized(qs(preset_.noteKey))); });
  // The colours are read in paintEvent, so a repaint is enough to bring in new ones.
  keepStyled(*this, [this] { update(); });
}

// Sets the look only and emits nothing; the choice itself is kept by whoever calls this.
void CodecPresetTile::showChosen(bool chosen) {
  if (chosen == chosen_) return;
  chosen_ = chosen;
  update();
}

QString CodecPresetTile::symbol() const {
  return chosen_ ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
}

QSize CodecPresetTile::sizeHint() const {
  const QFontMetrics name(tileNameFont());
  const QFontMetrics line(tileLineFont());
  // The wider of the two lines decides, as they stand one above the other.
  const int text = std::max(name.horizontalAdvance(qs(preset_.name)), line.horizontalAdvance(qs(codecTileLine(preset_))));
  // Insets 16, symbol 9, spacing 4 and 2 spare make 31, so a text 100 wide gives a tile 131 wide.
  // The height is both line heights plus 10.
  return {2 * kTileInsetX + kTileSymbolPoints + kTileSpacing + text + 2, 2 * kTileInsetY + name.height() + line.height()};
}

void CodecPresetTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = themeColor(QStringLiteral("accent"));
  QPainterPath plate;
  // A pen 1 wide is centred on its path; half a unit inwards keeps the whole outline inside the
  // widget, where it would otherwise be cut at the edges.
  plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
  painter.fillPath(plate, chosen_ ? withOpacity(accent, 0.16) : themeColor(QStringLiteral("surface")));
  painter.setPen(QPen(chosen_ ? withOpacity(accent, 0.5) : themeColor(QStringLiteral("line")), 1));
  painter.drawPath(plate);

  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QFontMetrics name(tileNameFont());
  const QFontMetrics line(tileLineFont());
  // The two lines are centred as one block. At the hinted height this comes to 5, the vertical
  // inset.
  const int top = (height() - name.height() - line.height()) / 2;
  const int symbolTop = (height() - kTileSymbolPoints) / 2;
  // The pixel ratio is passed so that the symbol can be rendered for the screen it is painted on.
  painter.drawPixmap(QPoint(kTileInsetX, symbolTop),
                     toolSymbol(symbol(), kTileSymbolPoints, primary, devicePixelRatioF()));
  // 8 + 9 + 4 = 21. At the hinted width the text rectangles then run 10 past the wider line: the
  // right inset and the 2 spare.
  const int x = kTileInsetX + kTileSymbolPoints + kTileSpacing;
  painter.setPen(primary);
  painter.setFont(tileNameFont());
  painter.drawText(QRect(x, top, width() - x, name.height()), Qt::AlignLeft | Qt::AlignVCenter, qs(preset_.name));
  painter.setPen(themeColor(QStringLiteral("textDim")));
  painter.setFont(tileLineFont());
  painter.drawText(QRect(x, top + name.height(), width() - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   qs(codecTileLine(preset_)));
}

// The row and its children belong to the given parent; without one, the caller owns the row.
// Nothing here keeps a reference to the result, so it may go once the row is built.
QWidget* codecResultRow(const TLVCodecResult& r, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(qs("row_" + r.presetID));
  // Inside a list the texts would take the list's text role; they keep the window's, which they are given.
  row->setBackgroundRole(QPalette::Window);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 1, 0, 1);
  line->setSpacing(0);
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QString verdict = qs(r.verdict());

  auto* target = new QWidget(row);
  // Fixed so that the value cells start at the same place in every row, whatever the length of the
  // name.
  target->setFixedWidth(codecCheckColumns[0].width);
  auto* targetLine = new QHBoxLayout(target);
  targetLine->setContentsMargins(kCodecCellInset, 0, kCodecCellInset, 0);
  targetLine->setSpacing(kMarkSpacing);
  // The colour function outlives this call, so it holds its own copy of the verdict.
  auto* mark = new ToolSymbolLabel(
      severityIcon(verdict), kCodecMarkPoints, [verdict] { return severityColor(verdict); }, target);
  mark->setObjectName(QStringLiteral("verdict"));
  targetLine->addWidget(mark);
  auto* name = new QLabel(target);
  name->setObjectName(QStringLiteral("target"));
  name->setFont(monospacedFont(11));
  // Without this QLabel would guess the format and could take a name containing tags for rich
  // text.
  name->setTextFormat(Qt::PlainText);
  // 190 - 6 - 9 - 5 = 170 remain for the name; a longer one ends in an ellipsis. The label's font
  // has to be set before its metrics are used for this.
  const int room = codecCheckColumns[0].width - 2 * kCodecCellInset - kCodecMarkPoints - kMarkSpacing;
  const QString presetName = qs(codecPresetName(r.presetID));
  name->setText(name->fontMetrics().elidedText(presetName, Qt::ElideRight, room));
  setTextColour(name, primary);
  targetLine->addWidget(name, 1);
  line->addWidget(target);

  // The level fields of a failed result hold only placeholders, so the row ends here. The error
  // borrows the last column, whose width is free, and the stretch of 1 gives it all the space
  // right of the name. The result of an unreadable file has no preset id, so its name cell is
  // empty.
  if (!r.err.empty()) {
    line->addWidget(valueCell(QStringLiteral("error"), r.err, codecCheckColumns[6], severityColor(QStringLiteral("fail")),
                              row),
                    1);
    return row;
  }
  const CodecRowTexts texts = codecRowTexts(r);
  line->addWidget(valueCell(QStringLiteral("delta"), texts.delta, codecCheckColumns[1], primary, row));
  line->addWidget(valueCell(QStringLiteral("tp"), texts.truePeaks, codecCheckColumns[2], primary, row));
  // The count pushed to the cell's right edge, 2 points in, without the cells' inset.
  auto* overs = static_cast<QLabel*>(
      toolTableCell(qs(texts.overs), codecCheckColumns[3].width, Qt::AlignRight | Qt::AlignVCenter, row));
  overs->setObjectName(QStringLiteral("overs"));
  overs->setContentsMargins(2, 0, 0, 0);
  overs->setFont(monospacedFont(11));
  // The same limit as in the verdict: a single over already fails the result, so count and symbol
  // turn to the failure colour together.
  setTextColour(overs, r.overs < 1 ? primary : severityColor(QStringLiteral("fail")));
  line->addWidget(overs);
  line->addWidget(valueCell(QStringLiteral("kbps"), texts.kbps, codecCheckColumns[4], primary, row));
  line->addWidget(valueCell(QStringLiteral("shift"), texts.shift, codecCheckColumns[5], primary, row));
  // The only stretching cell of a compared row; it takes the space the fixed columns leave, which
  // keeps those at their widths.
  line->addWidget(
      valueCell(QStringLiteral("worst"), texts.worst, codecCheckColumns[6], themeColor(QStringLiteral("textDim")), row),
      1);
  return row;
}
