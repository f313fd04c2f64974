#include "app/control_symbol.h"

#include "project/row_chip.h"
#include "project/tinted_symbol.h"

namespace {

constexpr SymbolSource controlSymbols[] = {
    {"xmark.circle", "", ":/control_symbols/xmark-circle.svg"},
    {"hourglass", "", ":/control_symbols/hourglass.svg"},
    {"arrow.counterclockwise", "edit-undo-symbolic", ":/control_symbols/arrow-counterclockwise.svg"},
    {"globe", "", ":/control_symbols/globe.svg"},
    {"globe.fill", "", ":/control_symbols/globe-fill.svg"},
    {"magnifyingglass", "edit-find-symbolic", ":/control_symbols/magnifyingglass.svg"},
    {"circle.fill", "", ":/control_symbols/circle-fill.svg"},
    {"cube", "", ":/control_symbols/main/cube.svg"},
    {"cube.fill", "", ":/control_symbols/main/cube-fill.svg"},
    {"wand.and.rays", "", ":/control_symbols/main/wand-and-rays.svg"},
    {"checkmark.circle.fill", "", ":/control_symbols/settings/checkmark-circle-fill.svg"},
    {"xmark.octagon.fill", "", ":/control_symbols/xmark-octagon-fill.svg"},
};

}  // namespace

QPixmap controlSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  for (const SymbolSource& source : controlSymbols) {
    if (symbol == QLatin1String(source.symbol)) return tintedSymbol(controlSymbols, symbol, size, color, pixelRatio);
  }
  // The track rows' glyphs (power, eye, eye.slash, …) serve the controls' chips too.
  return rowSymbol(symbol, size, color, pixelRatio);
}
