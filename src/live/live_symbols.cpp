/*
 * Maps the live folder's symbol names to SVG files and has tintedSymbol draw the one asked for.
 */
#include "live/live_symbols.h"

#include "project/tinted_symbol.h"

namespace {

// Callers ask by the name in the first column, so renaming an entry means changing them too. Paths
// starting with ":/" refer to Qt's resource system, so each file must be built into the program's
// resources.
constexpr SymbolSource liveSymbols[] = {
    {"record.circle", "", ":/live_symbols/tools/record-circle.svg"},
    {"stop.circle.fill", "", ":/live_symbols/live/stop-circle-fill.svg"},
    {"checkmark.shield", "", ":/live_symbols/live/checkmark-shield.svg"},
    {"exclamationmark.shield", "", ":/live_symbols/live/exclamationmark-shield.svg"},
    {"speaker.wave.2.fill", "", ":/live_symbols/react/speaker-wave-2-fill.svg"},
    {"waveform.circle.fill", "", ":/live_symbols/live/waveform-circle-fill.svg"},
    {"circle", "", ":/live_symbols/react/circle.svg"},
    {"checkmark.seal.fill", "", ":/live_symbols/import/checkmark-seal-fill.svg"},
    {"exclamationmark.triangle.fill", "", ":/live_symbols/exclamationmark-triangle-fill.svg"},
};

}  // namespace

QPixmap liveSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  return tintedSymbol(liveSymbols, symbol, size, color, pixelRatio);
}
