/*
 * Resolves a symbol name to a tinted pixmap by trying two sources in turn. A name listed in the
 * table here is drawn from that table, and every other name is passed on to the track rows'
 * symbols. Size, colour and pixel ratio go through unchanged on both ways, so callers need not
 * know which source a name belongs to. Nothing is cached at this level.
 */
#include "app/control_symbol.h"

#include "project/row_chip.h"
#include "project/tinted_symbol.h"

namespace {

// Each row holds the name callers ask for, the desktop theme's icon name if there is one, and the
// Qt resource path of the program's own drawing. A new symbol needs a row here and its SVG in the
// resources under exactly that path, since a wrong path is not noticed when compiling. The order
// of rows has no effect as long as names stay unique.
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
    {"exclamationmark.octagon.fill", "", ":/control_symbols/exclamationmark-octagon-fill.svg"},
    // The hub cards.
    {"square.stack.3d.up", "", ":/control_symbols/hub/square-stack-3d-up.svg"},
    {"waveform.badge.magnifyingglass", "", ":/control_symbols/hub/waveform-badge-magnifyingglass.svg"},
    {"shippingbox", "", ":/control_symbols/hub/shippingbox.svg"},
    {"arrow.up.left.and.arrow.down.right", "", ":/control_symbols/hub/arrow-up-left-and-arrow-down-right.svg"},
    {"circle.hexagongrid", "", ":/control_symbols/hub/circle-hexagongrid.svg"},
    {"circle.grid.cross", "", ":/control_symbols/hub/circle-grid-cross.svg"},
    {"mic.badge.plus", "", ":/control_symbols/hub/mic-badge-plus.svg"},
    {"slider.horizontal.3", "", ":/control_symbols/settings/slider-horizontal-3.svg"},
    {"film.stack", "", ":/control_symbols/hub/film-stack.svg"},
    {"rectangle.split.3x1", "", ":/control_symbols/hub/rectangle-split-3x1.svg"},
    {"film", "", ":/control_symbols/hub/film.svg"},
    {"pianokeys", "", ":/control_symbols/settings/pianokeys.svg"},
    {"bubble.left.and.text.bubble.right", "", ":/control_symbols/hub/bubble-left-and-text-bubble-right.svg"},
    {"shippingbox.fill", "", ":/control_symbols/hub/shippingbox-fill.svg"},
    {"antenna.radiowaves.left.and.right", "", ":/control_symbols/hub/antenna-radiowaves-left-and-right.svg"},
    {"waveform.badge.plus", "", ":/control_symbols/path/waveform-badge-plus.svg"},
    {"headphones", "", ":/control_symbols/hub/headphones.svg"},
    {"dot.radiowaves.left.and.right", "", ":/control_symbols/react/dot-radiowaves-left-and-right.svg"},
    {"square.split.2x1", "", ":/control_symbols/hub/square-split-2x1.svg"},
    {"square.split.1x2", "", ":/control_symbols/hub/square-split-1x2.svg"},
    {"square.split.2x2", "", ":/control_symbols/hub/square-split-2x2.svg"},
    {"point.3.connected.trianglepath.dotted", "", ":/control_symbols/main/point-3-connected-trianglepath-dotted.svg"},
    {"questionmark.bubble", "", ":/control_symbols/hub/questionmark-bubble.svg"},
    // The format bridge.
    {"arrow.right", "", ":/control_symbols/hub/arrow-right.svg"},
    {"exclamationmark.triangle.fill", "", ":/control_symbols/settings/exclamationmark-triangle-fill.svg"},
    {"minus.circle", "", ":/control_symbols/hub/minus-circle.svg"},
    {"arrow.triangle.2.circlepath", "", ":/control_symbols/hub/arrow-triangle-2-circlepath.svg"},
};

}  // namespace

QPixmap controlSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  // A linear search over a few dozen rows, run on every call; callers that paint often may want to
  // keep the pixmap.
  for (const SymbolSource& source : controlSymbols) {
    // The loop only settles whether the name belongs to this table; tintedSymbol gets the whole
    // table and the name, not the row found. The comparison is exact and case-sensitive, so
    // "globe" does not match "globe.fill". A name that the track rows also use is taken from here,
    // because this table is asked first.
    if (symbol == QLatin1String(source.symbol)) return tintedSymbol(controlSymbols, symbol, size, color, pixelRatio);
  }
  // The track rows' glyphs (power, eye, eye.slash, …) serve the controls' chips too.
  return rowSymbol(symbol, size, color, pixelRatio);
}
