/*
 * Turns a symbol name into a pixmap in one colour, choosing between two sources. Names listed in
 * the table below are drawn from it by tintedSymbol, and any other name goes to controlSymbol.
 * Size, colour and pixel ratio pass through unchanged on both ways.
 */
#include "mainwindow/main_symbols.h"

#include "app/control_symbol.h"
#include "project/tinted_symbol.h"

namespace {

// A row pairs the name callers ask for with a theme icon name, empty where there is none, and the
// resource path of a drawing. The pairs "waveform.path" and "waveform", "cube.fill" and "cube"
// serve the toolbar's two toggles, so both halves must stay.
constexpr SymbolSource mainSymbols[] = {
    {"xmark.circle.fill", "edit-clear", ":/main_symbols/xmark-circle-fill.svg"},
    {"exclamationmark.triangle.fill", "dialog-warning", ":/main_symbols/exclamationmark-triangle-fill.svg"},
    {"plus", "list-add", ":/main_symbols/plus.svg"},
    {"info.circle", "dialog-information", ":/main_symbols/info-circle.svg"},
    {"waveform.path", "", ":/main_symbols/waveform-path.svg"},
    {"waveform", "", ":/main_symbols/waveform.svg"},
    {"cube.fill", "", ":/main_symbols/cube-fill.svg"},
    {"cube", "", ":/main_symbols/cube.svg"},
    {"tray.and.arrow.up.fill", "document-open", ":/main_symbols/tray-and-arrow-up-fill.svg"},
    {"tray.and.arrow.down.fill", "document-save", ":/main_symbols/tray-and-arrow-down-fill.svg"},
    {"square.and.arrow.down", "", ":/main_symbols/square-and-arrow-down.svg"},
    {"square.and.arrow.up", "", ":/main_symbols/square-and-arrow-up.svg"},
    {"playpause.circle", "", ":/main_symbols/playpause-circle.svg"},
    {"tablecells", "", ":/main_symbols/tablecells.svg"},
    {"camera.metering.center.weighted", "", ":/main_symbols/camera-metering-center-weighted.svg"},
    {"cube.transparent", "", ":/main_symbols/cube-transparent.svg"},
    {"wand.and.rays", "", ":/main_symbols/wand-and-rays.svg"},
    {"slider.vertical.3", "", ":/main_symbols/slider-vertical-3.svg"},
    {"slider.horizontal.3", "", ":/main_symbols/slider-horizontal-3.svg"},
    {"hifispeaker.2", "", ":/main_symbols/hifispeaker-2.svg"},
    {"gearshape", "preferences-system", ":/main_symbols/gearshape.svg"},
    {"plus.magnifyingglass", "zoom-in-symbolic", ":/main_symbols/plus-magnifyingglass.svg"},
    {"minus.magnifyingglass", "zoom-out-symbolic", ":/main_symbols/minus-magnifyingglass.svg"},
    {"1.square", "", ":/main_symbols/1-square.svg"},
    {"wind", "", ":/main_symbols/wind.svg"},
    {"point.3.connected.trianglepath.dotted", "", ":/main_symbols/point-3-connected-trianglepath-dotted.svg"},
};

}  // namespace

QPixmap mainSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  // The loop only decides whether the table knows the name; tintedSymbol receives the whole table
  // and the name, not the row found. The match is exact, so "cube" does not stop at "cube.fill"
  // although that row comes first.
  for (const SymbolSource& source : mainSymbols)
    if (symbol == QLatin1String(source.symbol)) return tintedSymbol(mainSymbols, symbol, size, color, pixelRatio);
  // The search field's magnifier is one of the shared controls' symbols.
  return controlSymbol(symbol, size, color, pixelRatio);
}
