/*
 * Draws the settings symbols by passing one name-to-resource table to tintedSymbol, which does the
 * lookup and the colouring. Both functions share the table, so a symbol added there is available
 * as a tab icon and as a pixmap of a chosen size.
 */
#include "prefs/tab_symbols.h"

#include "project/tinted_symbol.h"

namespace {

constexpr SymbolSource tabSymbols[] = {
    {"gearshape", "", ":/settings_symbols/gearshape.svg"},
    {"paintpalette", "", ":/settings_symbols/paintpalette.svg"},
    {"slider.horizontal.3", "", ":/settings_symbols/slider-horizontal-3.svg"},
    {"hifispeaker", "", ":/settings_symbols/hifispeaker.svg"},
    {"pianokeys", "", ":/settings_symbols/pianokeys.svg"},
    {"slider.horizontal.below.rectangle", "", ":/settings_symbols/slider-horizontal-below-rectangle.svg"},
    {"person.crop.square", "", ":/settings_symbols/person-crop-square.svg"},
    {"circle.dotted", "", ":/settings_symbols/circle-dotted.svg"},
    {"photo", "", ":/settings_symbols/photo.svg"},
};

// Side of a tab icon; symbolPixmap takes its size from the caller instead.
constexpr int kSize = 14;

}  // namespace

QIcon tabSymbol(const QString& symbol, const QColor& color, qreal pixelRatio) {
  // The pixel ratio is passed on with the size, so the caller supplies the ratio of the screen it
  // draws for.
  const QPixmap pixmap = tintedSymbol(tabSymbols, symbol, kSize, color, pixelRatio);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QPixmap symbolPixmap(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  return tintedSymbol(tabSymbols, symbol, size, color, pixelRatio);
}
