/*
 * Turns a symbol name into a tinted pixmap. Names in this file's table are drawn from it and any
 * other name goes on to the main window's table, so a name found in both is drawn from this one.
 */
#include "inspector/inspector_symbols.h"

#include "mainwindow/main_symbols.h"
#include "project/tinted_symbol.h"

namespace {

constexpr SymbolSource inspectorSymbols[] = {
    {"circle.dotted", "", ":/inspector_symbols/circle-dotted.svg"},
    {"circle", "", ":/inspector_symbols/circle.svg"},
    {"circle.fill", "", ":/inspector_symbols/circle-fill.svg"},
    {"chevron.down", "", ":/inspector_symbols/chevron-down.svg"},
    {"chevron.right", "", ":/inspector_symbols/chevron-right.svg"},
    {"trash", "user-trash", ":/inspector_symbols/trash.svg"},
    {"diamond.fill", "", ":/inspector_symbols/diamond-fill.svg"},
    {"scope", "", ":/inspector_symbols/scope.svg"},
    {"arrow.left.and.right.square", "", ":/inspector_symbols/arrow-left-and-right-square.svg"},
};

}  // namespace

QPixmap inspectorSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  // The loop only decides which table applies; tintedSymbol is then handed the whole table and the
  // name.
  for (const SymbolSource& source : inspectorSymbols)
    if (symbol == QLatin1String(source.symbol))
      return tintedSymbol(inspectorSymbols, symbol, size, color, pixelRatio);
  return mainSymbol(symbol, size, color, pixelRatio);
}
