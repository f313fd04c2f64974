/*
 * Draws a named symbol as a tinted pixmap, first from a short table of SVG resources and otherwise
 * through the import windows' symbols.
 */
#include "lift/lift_symbols.h"

#include "import/import_symbols.h"
#include "project/tinted_symbol.h"

namespace {

constexpr SymbolSource liftSymbols[] = {
    {"plus", "", ":/lift_symbols/main/plus.svg"},
    {"plus.square.on.square", "", ":/lift_symbols/lift/plus-square-on-square.svg"},
    {"trash", "", ":/lift_symbols/react/trash.svg"},
    {"plus.circle", "", ":/lift_symbols/react/plus-circle.svg"},
};

}  // namespace

QPixmap liftSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  // The table is searched first, so a name listed here wins over importSymbol.
  for (const SymbolSource& source : liftSymbols)
    if (symbol == QLatin1String(source.symbol)) return tintedSymbol(liftSymbols, symbol, size, color, pixelRatio);
  return importSymbol(symbol, size, color, pixelRatio);
}
