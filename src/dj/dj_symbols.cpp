/*
 * Supplies the DJ views with tinted icons by symbolic name. A fixed table links each name to its
 * image sources, and one function passes that table with the caller's size, colour and pixel ratio
 * to the shared tinting code. Nothing is stored here between calls.
 */
#include "dj/dj_symbols.h"

#include "project/tinted_symbol.h"

namespace {

// Each row holds the name the views ask for, an icon theme name where one is given (play, pause
// and plus), and the path of an SVG in the Qt resources. The path must match the resource entry
// exactly. File names follow the symbol with hyphens for dots, as in "play.fill" and
// play-fill.svg, but the folder varies and cannot be derived from the name. The array takes its
// length from the rows, so adding one needs no count changed.
constexpr SymbolSource djViewSymbols[] = {
    {"arrowtriangle.up.fill", "", ":/dj_view_symbols/dj/arrowtriangle-up-fill.svg"},
    // The deck panel.
    {"play.fill", "media-playback-start-symbolic", ":/dj_view_symbols/react/play-fill.svg"},
    {"pause.fill", "media-playback-pause-symbolic", ":/dj_view_symbols/react/pause-fill.svg"},
    {"circle.hexagongrid.fill", "", ":/dj_view_symbols/dj/circle-hexagongrid-fill.svg"},
    {"waveform.circle.fill", "", ":/dj_view_symbols/tools/waveform-circle-fill.svg"},
    {"waveform.circle", "", ":/dj_view_symbols/dj/waveform-circle.svg"},
    // The morph shapes.
    {"arrow.left.and.right", "", ":/dj_view_symbols/react/arrow-left-and-right.svg"},
    {"arrow.right.and.line.vertical.and.arrow.left", "",
     ":/dj_view_symbols/dj/arrow-right-and-line-vertical-and-arrow-left.svg"},
    {"arrow.clockwise", "", ":/dj_view_symbols/react/arrow-clockwise.svg"},
    {"tornado", "", ":/dj_view_symbols/react/tornado.svg"},
    {"arrow.up", "", ":/dj_view_symbols/react/arrow-up.svg"},
    {"arrow.down.to.line", "", ":/dj_view_symbols/arrow-down-to-line.svg"},
    {"circle.tophalf.filled", "", ":/dj_view_symbols/dj/circle-tophalf-filled.svg"},
    {"circle.dashed", "", ":/dj_view_symbols/react/circle-dashed.svg"},
    {"arrow.up.left.and.arrow.down.right", "", ":/dj_view_symbols/hub/arrow-up-left-and-arrow-down-right.svg"},
    {"arrow.down.right.and.arrow.up.left", "", ":/dj_view_symbols/react/arrow-down-right-and-arrow-up-left.svg"},
    {"arrow.left.arrow.right", "", ":/dj_view_symbols/tools/arrow-left-arrow-right.svg"},
    {"arrow.up.arrow.down", "", ":/dj_view_symbols/dj/arrow-up-arrow-down.svg"},
    {"arrow.up.to.line", "", ":/dj_view_symbols/react/arrow-up-to-line.svg"},
    {"arrow.down.to.line.compact", "", ":/dj_view_symbols/dj/arrow-down-to-line-compact.svg"},
    {"sparkles", "", ":/dj_view_symbols/react/sparkles.svg"},
    {"xmark.circle", "", ":/dj_view_symbols/xmark-circle.svg"},
    // The setlist bar and the tab's header.
    {"plus", "list-add-symbolic", ":/dj_view_symbols/path/plus.svg"},
    {"plus.rectangle.on.folder", "", ":/dj_view_symbols/dj/plus-rectangle-on-folder.svg"},
    {"music.note.list", "", ":/dj_view_symbols/dj/music-note-list.svg"},
    {"externaldrive.badge.xmark", "", ":/dj_view_symbols/dj/externaldrive-badge-xmark.svg"},
    {"waveform", "", ":/dj_view_symbols/waveform.svg"},
    {"exclamationmark.triangle", "", ":/dj_view_symbols/react/exclamationmark-triangle.svg"},
    {"pianokeys", "", ":/dj_view_symbols/settings/pianokeys.svg"},
    {"pianokeys.inverse", "", ":/dj_view_symbols/dj/pianokeys-inverse.svg"},
};

}  // namespace

// The symbol must be spelled as in the first column of the table. Size, colour and pixel ratio go
// through unchanged, so any handling of unusual values or of a name without a row is left to
// tintedSymbol.
QPixmap djSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  return tintedSymbol(djViewSymbols, symbol, size, color, pixelRatio);
}
