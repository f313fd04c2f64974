/*
 * Chooses where a symbol's pixmap comes from. A name listed in the table is drawn by tintedSymbol
 * from that table, and any other name is passed on to controlSymbol with the same size, colour and
 * pixel ratio. The monitor's "circle.fill", for one, has no row here and takes the second path.
 */
#include "scene3d/space_symbols.h"

#include "app/control_symbol.h"
#include "project/tinted_symbol.h"

namespace {

// The first string of a row is the key, compared exactly and with case, so it must match the name
// the buttons pass.
constexpr SymbolSource spaceSymbols[] = {
    {"cube", "", ":/space_symbols/cube.svg"},
    {"wind", "", ":/space_symbols/wind.svg"},
    {"hifispeaker.fill", "", ":/space_symbols/hifispeaker-fill.svg"},
    {"circle.circle", "", ":/space_symbols/circle-circle.svg"},
    {"person.fill", "", ":/space_symbols/person-fill.svg"},
    {"ear.fill", "", ":/space_symbols/ear-fill.svg"},
    {"move.3d", "", ":/space_symbols/move-3d.svg"},
    {"square.grid.3x3.fill", "", ":/space_symbols/square-grid-3x3-fill.svg"},
    {"1.square", "", ":/space_symbols/1-square.svg"},
    {"plus.magnifyingglass", "zoom-in-symbolic", ":/space_symbols/plus-magnifyingglass.svg"},
    {"minus.magnifyingglass", "zoom-out-symbolic", ":/space_symbols/minus-magnifyingglass.svg"},
    {"arrow.down.to.line", "go-bottom-symbolic", ":/space_symbols/arrow-down-to-line.svg"},
    {"arrow.up.to.line", "go-top-symbolic", ":/space_symbols/arrow-up-to-line.svg"},
    {"arrow.right.to.line", "go-last-symbolic", ":/space_symbols/arrow-right-to-line.svg"},
    {"arrow.left.to.line", "go-first-symbolic", ":/space_symbols/arrow-left-to-line.svg"},
    {"arrow.forward", "go-next-symbolic", ":/space_symbols/arrow-forward.svg"},
    {"arrow.backward", "go-previous-symbolic", ":/space_symbols/arrow-backward.svg"},
    {"atom", "", ":/space_symbols/atom.svg"},
    {"speaker.slash.fill", "audio-volume-muted-symbolic", ":/space_symbols/speaker-slash-fill.svg"},
    {"waveform", "", ":/space_symbols/waveform.svg"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic", ":/space_symbols/exclamationmark-triangle-fill.svg"},
};

}  // namespace

QPixmap spaceSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  for (const SymbolSource& source : spaceSymbols) {
    // The loop only tests whether the name is listed; tintedSymbol gets the whole table and the
    // name, not the row found.
    if (symbol == QLatin1String(source.symbol)) return tintedSymbol(spaceSymbols, symbol, size, color, pixelRatio);
  }
  return controlSymbol(symbol, size, color, pixelRatio);
}
