/*
 * Maps the path editor's symbol names to their image sources and hands the lookup and colouring to
 * tintedSymbol; the icon version wraps the same pixmap.
 */
#include "motion/path_editor_symbols.h"

#include "project/tinted_symbol.h"

namespace {

// Each row holds the name callers pass, the desktop theme's icon name and the resource path of the
// drawing.
constexpr SymbolSource pathEditorSymbols[] = {
    {"plus", "list-add", ":/path_symbols/plus.svg"},
    {"tray.and.arrow.down", "", ":/path_symbols/tray-and-arrow-down.svg"},
    {"tray.and.arrow.up", "", ":/path_symbols/tray-and-arrow-up.svg"},
    {"square.and.arrow.up", "", ":/path_symbols/square-and-arrow-up.svg"},
    {"square.and.arrow.down", "", ":/path_symbols/square-and-arrow-down.svg"},
    {"play.circle", "", ":/path_symbols/play-circle.svg"},
    {"stop.circle", "", ":/path_symbols/stop-circle.svg"},
    {"waveform.badge.plus", "", ":/path_symbols/waveform-badge-plus.svg"},
    {"point.topleft.down.curvedto.point.bottomright.up", "", ":/path_symbols/point-curve.svg"},
    {"info.circle", "", ":/path_symbols/info-circle.svg"},
};

}  // namespace

QPixmap pathEditorSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  return tintedSymbol(pathEditorSymbols, symbol, size, color, pixelRatio);
}

// The icon holds one pixmap of fixed colour, so a caller must ask again after a change of theme.
QIcon pathEditorIcon(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  return QIcon(pathEditorSymbol(symbol, size, color, pixelRatio));
}
