/*
 * Maps the toolbar's symbol names to icon sources and leaves choosing and tinting the picture to
 * tintedSymbol.
 */
#include "timeline/panel/timeline_symbols.h"

#include "project/tinted_symbol.h"

namespace {

// The first string is the name the toolbar passes in restyle and showLoop; renaming it here alone
// leaves that button or label with a transparent picture.
constexpr SymbolSource timelineSymbols[] = {
    {"arrow.up.and.down", "", ":/timeline_symbols/arrow-up-and-down.svg"},
    {"ruler", "", ":/timeline_symbols/ruler.svg"},
    {"scissors", "edit-cut-symbolic", ":/timeline_symbols/scissors.svg"},
    {"bookmark.fill", "", ":/timeline_symbols/bookmark-fill.svg"},
    {"location.fill", "", ":/timeline_symbols/location-fill.svg"},
    {"location", "", ":/timeline_symbols/location.svg"},
    {"minus.magnifyingglass", "zoom-out-symbolic", ":/timeline_symbols/minus-magnifyingglass.svg"},
    {"plus.magnifyingglass", "zoom-in-symbolic", ":/timeline_symbols/plus-magnifyingglass.svg"},
    {"arrow.left.and.right", "", ":/timeline_symbols/arrow-left-and-right.svg"},
    {"arrowtriangle.down.fill", "", ":/timeline_symbols/arrowtriangle-down-fill.svg"},
    {"repeat", "media-playlist-repeat-symbolic", ":/timeline_symbols/repeat.svg"},
    {"arrow.down.forward.and.arrow.up.backward", "", ":/timeline_symbols/arrow-down-forward-and-arrow-up-backward.svg"},
};

}  // namespace

// The size is logical and the ratio comes separately: 16 at a ratio of 2 covers 32 device pixels.
QPixmap timelineSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  return tintedSymbol(timelineSymbols, symbol, size, color, pixelRatio);
}
