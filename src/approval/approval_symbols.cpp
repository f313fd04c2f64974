/*
 * Draws the pane's symbols from two sources: a name in the table here is tinted from its own file,
 * and other names go on to the tools' symbols. The label keeps its name as a property and draws
 * itself anew through the same lookup when its style is renewed.
 */
#include "approval/approval_symbols.h"

#include "app/view_styling.h"
#include "project/tinted_symbol.h"
#include "tools/common/tool_symbols.h"

namespace {

constexpr SymbolSource approvalSymbols[] = {
    {"envelope", "", ":/approval_symbols/approval/envelope.svg"},
    {"lock.fill", "", ":/approval_symbols/approval/lock-fill.svg"},
    {"square.and.arrow.up", "", ":/approval_symbols/main/square-and-arrow-up.svg"},
};

}  // namespace

QPixmap approvalSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  for (const SymbolSource& source : approvalSymbols)
    if (symbol == QLatin1String(source.symbol)) return tintedSymbol(approvalSymbols, symbol, size, color, pixelRatio);
  return toolSymbol(symbol, size, color, pixelRatio);
}

ApprovalSymbolLabel::ApprovalSymbolLabel(const QString& symbol, int points, std::function<QColor()> colour,
                                         QWidget* parent)
    : QLabel(parent), points_(points), colour_(std::move(colour)) {
  // Set before the drawing below, which reads the name back from this property.
  setProperty("symbol", symbol);
  setFixedSize(points, points);
  setAlignment(Qt::AlignCenter);
  keepStyled(*this, [this] {
    // The colour is asked for at each drawing; a stored QColor would keep the old theme's.
    setPixmap(approvalSymbol(property("symbol").toString(), points_, colour_(), devicePixelRatioF()));
  });
}
