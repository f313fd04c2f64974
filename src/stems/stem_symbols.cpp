/*
 * Finds the pixmap for a symbol name by trying the sources in turn: the table of the program's own
 * drawings, then one name from the reaction symbols, then the import symbols for the rest.
 */
#include "stems/stem_symbols.h"

#include "import/import_symbols.h"
#include "project/tinted_symbol.h"
#include "react/react_symbols.h"

namespace {

constexpr SymbolSource stemSymbols[] = {
    {"xmark", "", ":/stem_symbols/xmark.svg"},
    {"xmark.circle.fill", "", ":/stem_symbols/xmark-circle-fill.svg"},
    {"brain.head.profile", "", ":/stem_symbols/brain-head-profile.svg"},
};

}  // namespace

QPixmap stemSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  // The loop only tests membership; tintedSymbol() gets the whole table and the name.
  for (const SymbolSource& source : stemSymbols)
    if (symbol == QLatin1String(source.symbol)) return tintedSymbol(stemSymbols, symbol, size, color, pixelRatio);
  if (symbol == QLatin1String("arrow.clockwise")) return reactSymbol(symbol, size, color, pixelRatio);
  return importSymbol(symbol, size, color, pixelRatio);
}
