/*
 * Looks a name up in the sheet's own SVG table first and hands every name not listed there to
 * controlSymbol, with size, colour and pixel ratio unchanged.
 */
#include "export/hub/sheet_symbol.h"

#include "app/control_symbol.h"
#include "project/tinted_symbol.h"

namespace {

constexpr SymbolSource sheetSymbols[] = {
    {"info.circle", "", ":/sheet_symbols/main/info-circle.svg"},
    {"checkmark.circle", "", ":/sheet_symbols/export/checkmark-circle.svg"},
    {"exclamationmark.triangle", "", ":/sheet_symbols/export/exclamationmark-triangle.svg"},
};

}  // namespace

QPixmap sheetSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  // The loop only tests membership: tintedSymbol gets the whole table and the name, not the
  // matched entry.
  for (const SymbolSource& source : sheetSymbols)
    if (symbol == QLatin1String(source.symbol)) return tintedSymbol(sheetSymbols, symbol, size, color, pixelRatio);
  return controlSymbol(symbol, size, color, pixelRatio);
}
