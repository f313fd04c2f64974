/*
 * Looks a symbol up by name in a fixed table and leaves the tinting to the shared tintedSymbol().
 */
#include "live/rip_symbols.h"

#include "project/tinted_symbol.h"

namespace {

// Callers pass the first field; the last is the SVG's path in the Qt resources.
constexpr SymbolSource ripSymbols[] = {
    {"record.circle", "", ":/rip_symbols/tools/record-circle.svg"},
    {"stop.circle.fill", "", ":/rip_symbols/live/stop-circle-fill.svg"},
    {"checkmark.shield", "", ":/rip_symbols/live/checkmark-shield.svg"},
    {"exclamationmark.shield", "", ":/rip_symbols/live/exclamationmark-shield.svg"},
};

}  // namespace

QPixmap ripSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  return tintedSymbol(ripSymbols, symbol, size, color, pixelRatio);
}
