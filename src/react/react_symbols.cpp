/*
 * Ties the symbol names used by the reaction editor to SVG files in the program's Qt resources,
 * and leaves finding and tinting them to tintedSymbol. In the table each file is named after its
 * symbol with the dots turned into hyphens, so "mic.fill" is mic-fill.svg. Callers pass names as
 * plain strings, so renaming an entry is not caught by the compiler: the name has to change at its
 * callers as well, and the path has to match a file in the resources.
 */
#include "react/react_symbols.h"

#include "project/tinted_symbol.h"

namespace {

// Drawn by the program itself, so that they look alike on every desktop.
constexpr SymbolSource reactSymbols[] = {
    {"app.badge", "", ":/react_symbols/app-badge.svg"},
    {"arrow.clockwise", "", ":/react_symbols/arrow-clockwise.svg"},
    {"arrow.down.circle", "", ":/react_symbols/arrow-down-circle.svg"},
    {"arrow.down.right.and.arrow.up.left", "", ":/react_symbols/arrow-down-right-and-arrow-up-left.svg"},
    {"arrow.down.to.line", "", ":/react_symbols/arrow-down-to-line.svg"},
    {"arrow.left.and.right", "", ":/react_symbols/arrow-left-and-right.svg"},
    {"arrow.left", "", ":/react_symbols/arrow-left.svg"},
    {"arrow.right", "", ":/react_symbols/arrow-right.svg"},
    {"arrow.up.left.and.arrow.down.right", "", ":/react_symbols/arrow-up-left-and-arrow-down-right.svg"},
    {"arrow.up.to.line", "", ":/react_symbols/arrow-up-to-line.svg"},
    {"bolt.circle.fill", "", ":/react_symbols/bolt-circle-fill.svg"},
    {"bolt.slash", "", ":/react_symbols/bolt-slash.svg"},
    {"books.vertical.fill", "", ":/react_symbols/books-vertical-fill.svg"},
    {"circle.dashed", "", ":/react_symbols/circle-dashed.svg"},
    {"circle.grid.3x3.fill", "", ":/react_symbols/circle-grid-3x3-fill.svg"},
    {"circle", "", ":/react_symbols/circle.svg"},
    {"cube.transparent", "", ":/react_symbols/cube-transparent.svg"},
    {"dot.radiowaves.left.and.right", "", ":/react_symbols/dot-radiowaves-left-and-right.svg"},
    {"hand.tap.fill", "", ":/react_symbols/hand-tap-fill.svg"},
    {"heart.fill", "", ":/react_symbols/heart-fill.svg"},
    {"metronome", "", ":/react_symbols/metronome.svg"},
    {"mic.fill", "", ":/react_symbols/mic-fill.svg"},
    {"paperplane.fill", "", ":/react_symbols/paperplane-fill.svg"},
    {"pause.circle", "", ":/react_symbols/pause-circle.svg"},
    {"play.circle.fill", "", ":/react_symbols/play-circle-fill.svg"},
    {"slider.horizontal.3", "", ":/react_symbols/slider-horizontal-3.svg"},
    {"snowflake", "", ":/react_symbols/snowflake.svg"},
    {"sparkles", "", ":/react_symbols/sparkles.svg"},
    {"speaker.slash.fill", "", ":/react_symbols/speaker-slash-fill.svg"},
    {"speaker.wave.2.fill", "", ":/react_symbols/speaker-wave-2-fill.svg"},
    {"speedometer", "", ":/react_symbols/speedometer.svg"},
    {"tornado", "", ":/react_symbols/tornado.svg"},
    {"tray", "", ":/react_symbols/tray.svg"},
    {"wand.and.stars", "", ":/react_symbols/wand-and-stars.svg"},
    {"waveform.path.ecg", "", ":/react_symbols/waveform-path-ecg.svg"},
    {"waveform.path", "", ":/react_symbols/waveform-path.svg"},
    {"xmark.octagon", "", ":/react_symbols/xmark-octagon.svg"},
};

}  // namespace

// Passes the whole table with the caller's wishes and keeps nothing itself. The colour and the
// pixel ratio go into the finished pixmap, so a caller has to ask again after a change of theme or
// when its window moves to a screen with another ratio, as ReactRehearsalRow does whenever it
// applies its style.
QPixmap reactSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  return tintedSymbol(reactSymbols, symbol, size, color, pixelRatio);
}
