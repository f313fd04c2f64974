/*
 * Draws a named symbol in one colour, choosing between two sources. Names in the table above all
 * others come from SVG resources and go to tintedSymbol(); the rest go to controlSymbol() with the
 * same size, colour and pixel ratio. A new symbol therefore needs a table row as well as its
 * resource.
 */
#include "import/import_symbols.h"

#include "app/control_symbol.h"
#include "project/tinted_symbol.h"

namespace {

// Drawn by the program itself, so that they look alike on every desktop.
constexpr SymbolSource importSymbols[] = {
    {"square.and.arrow.down", "", ":/import_symbols/main/square-and-arrow-down.svg"},
    {"checkmark.seal.fill", "", ":/import_symbols/import/checkmark-seal-fill.svg"},
    {"waveform.and.magnifyingglass", "", ":/import_symbols/import/waveform-and-magnifyingglass.svg"},
    {"info.circle", "", ":/import_symbols/main/info-circle.svg"},
    {"play.circle.fill", "", ":/import_symbols/react/play-circle-fill.svg"},
    {"bed.double.fill", "", ":/import_symbols/import/bed-double-fill.svg"},
    {"figure.walk", "", ":/import_symbols/import/figure-walk.svg"},
    {"pin.fill", "", ":/import_symbols/import/pin-fill.svg"},
    {"point.topleft.down.to.point.bottomright.curvepath", "", ":/import_symbols/path/point-curve.svg"},
    {"waveform", "", ":/import_symbols/main/waveform.svg"},
    {"questionmark.circle", "", ":/import_symbols/import/questionmark-circle.svg"},
    {"exclamationmark.triangle", "", ":/import_symbols/import/exclamationmark-triangle.svg"},
};

}  // namespace

QPixmap importSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  // The loop only decides who draws: tintedSymbol() gets the whole table and the name, not the row
  // found. The comparison is exact and case-sensitive, so "waveform" does not match
  // "waveform.and.magnifyingglass", and "Waveform" would fall through to controlSymbol().
  for (const SymbolSource& source : importSymbols)
    if (symbol == QLatin1String(source.symbol)) return tintedSymbol(importSymbols, symbol, size, color, pixelRatio);
  return controlSymbol(symbol, size, color, pixelRatio);
}
