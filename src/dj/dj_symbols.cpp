#include "dj/dj_symbols.h"

#include "project/tinted_symbol.h"

namespace {

constexpr SymbolSource djViewSymbols[] = {
    {"arrowtriangle.up.fill", "", ":/dj_view_symbols/arrowtriangle-up-fill.svg"},
};

}  // namespace

QPixmap djSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  return tintedSymbol(djViewSymbols, symbol, size, color, pixelRatio);
}
