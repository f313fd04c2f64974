/*
 * Turns a symbol's name into a pixmap of the asked size, colour and pixel ratio. Names listed in
 * the table here are drawn from SVG files in the program's Qt resources; other names go on to the
 * control symbols. The table is constant and holds no state, so the same name takes the same route
 * on every call. A file's name cannot be worked out from the symbol's: "brain" leads to
 * brain-head-profile.svg, and the folders differ from row to row. A new symbol therefore needs its
 * own row as well as its file in the resources.
 */
#include "tools/common/tool_symbols.h"

#include "app/control_symbol.h"
#include "project/tinted_symbol.h"

namespace {

// Drawn by the program itself, so that the bar and the pages look alike on every desktop.
constexpr SymbolSource toolSymbols[] = {
    {"stethoscope", "", ":/tool_symbols/tools/stethoscope.svg"},
    {"checkmark.seal", "", ":/tool_symbols/tools/checkmark-seal.svg"},
    {"plusminus.circle", "", ":/tool_symbols/tools/plusminus-circle.svg"},
    {"chart.bar.xaxis", "", ":/tool_symbols/tools/chart-bar-xaxis.svg"},
    {"text.magnifyingglass", "", ":/tool_symbols/tools/text-magnifyingglass.svg"},
    {"waveform.path.ecg", "", ":/tool_symbols/react/waveform-path-ecg.svg"},
    {"hifispeaker.2.fill", "", ":/tool_symbols/tools/hifispeaker-2-fill.svg"},
    {"arrow.up.left.and.arrow.down.right", "", ":/tool_symbols/react/arrow-up-left-and-arrow-down-right.svg"},
    {"arrow.down.right.and.arrow.up.left", "", ":/tool_symbols/react/arrow-down-right-and-arrow-up-left.svg"},
    {"scissors", "", ":/tool_symbols/scissors.svg"},
    {"textformat.abc", "", ":/tool_symbols/tools/textformat-abc.svg"},
    {"shippingbox", "", ":/tool_symbols/hub/shippingbox.svg"},
    {"doc.on.doc", "", ":/tool_symbols/tools/doc-on-doc.svg"},
    {"link", "", ":/tool_symbols/tools/link.svg"},
    {"ruler", "", ":/tool_symbols/ruler.svg"},
    {"info.circle", "", ":/tool_symbols/main/info-circle.svg"},
    {"speaker.wave.3", "", ":/tool_symbols/tools/speaker-wave-3.svg"},
    {"sparkle", "", ":/tool_symbols/tools/sparkle.svg"},
    {"lock.shield", "", ":/tool_symbols/tools/lock-shield.svg"},
    {"chevron.right", "", ":/tool_symbols/react/chevron-right.svg"},
    {"record.circle", "", ":/tool_symbols/tools/record-circle.svg"},
    {"wand.and.rays", "", ":/tool_symbols/main/wand-and-rays.svg"},
    {"arrow.2.squarepath", "", ":/tool_symbols/tools/arrow-2-squarepath.svg"},
    {"arrow.left.arrow.right", "", ":/tool_symbols/tools/arrow-left-arrow-right.svg"},
    {"exclamationmark.triangle.fill", "", ":/tool_symbols/exclamationmark-triangle-fill.svg"},
    {"externaldrive", "", ":/tool_symbols/settings/externaldrive.svg"},
    {"circle", "", ":/tool_symbols/react/circle.svg"},
    {"largecircle.fill.circle", "", ":/tool_symbols/tools/largecircle-fill-circle.svg"},
    {"play.fill", "", ":/tool_symbols/react/play-fill.svg"},
    {"pause.fill", "", ":/tool_symbols/react/pause-fill.svg"},
    {"music.note", "", ":/tool_symbols/tools/music-note.svg"},
    {"waveform.circle.fill", "", ":/tool_symbols/tools/waveform-circle-fill.svg"},
    {"plus", "", ":/tool_symbols/main/plus.svg"},
    {"target", "", ":/tool_symbols/tools/target.svg"},
    {"plusminus.circle.fill", "", ":/tool_symbols/tools/plusminus-circle-fill.svg"},
    {"plusminus", "", ":/tool_symbols/tools/plusminus.svg"},
    {"brain", "", ":/tool_symbols/stems/brain-head-profile.svg"},
    {"square", "", ":/tool_symbols/tools/square.svg"},
    {"checkmark.square.fill", "", ":/tool_symbols/tools/checkmark-square-fill.svg"},
    {"chevron.down", "", ":/tool_symbols/react/chevron-down.svg"},
    {"circle.dotted", "", ":/tool_symbols/settings/circle-dotted.svg"},
    {"checkmark.circle", "", ":/tool_symbols/export/checkmark-circle.svg"},
    {"exclamationmark.triangle", "", ":/tool_symbols/react/exclamationmark-triangle.svg"},
    {"clock", "", ":/tool_symbols/react/clock.svg"},
    {"arrow.clockwise", "", ":/tool_symbols/react/arrow-clockwise.svg"},
    {"folder", "", ":/tool_symbols/tools/folder.svg"},
    {"arrow.turn.down.right", "", ":/tool_symbols/tools/arrow-turn-down-right.svg"},
    {"lock", "", ":/tool_symbols/tools/lock.svg"},
    {"pencil", "", ":/tool_symbols/tools/pencil.svg"},
    {"plus.square.on.square", "", ":/tool_symbols/lift/plus-square-on-square.svg"},
    {"square.and.arrow.down", "", ":/tool_symbols/main/square-and-arrow-down.svg"},
    {"square.and.arrow.up", "", ":/tool_symbols/main/square-and-arrow-up.svg"},
    {"trash", "", ":/tool_symbols/react/trash.svg"},
    {"mic.fill", "", ":/tool_symbols/react/mic-fill.svg"},
    {"waveform", "", ":/tool_symbols/main/waveform.svg"},
};

}  // namespace

// Uses the table only to decide which drawing function gets the request; size, colour and pixel
// ratio pass through unchanged. "trash" has a row, so tintedSymbol receives it with the whole
// table and the name, not the row found. "folder.fill" has none, so the loop runs out and
// controlSymbol receives it.
QPixmap toolSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  // Names are compared whole and with case: "plusminus" does not stop at the earlier row
  // "plusminus.circle", and "Trash" matches no row. A name listed here wins over a control symbol
  // of the same name, because the table is searched first.
  for (const SymbolSource& source : toolSymbols)
    if (symbol == QLatin1String(source.symbol)) return tintedSymbol(toolSymbols, symbol, size, color, pixelRatio);
  // Reached only when no row matches, so a misspelt name also ends up here instead of being
  // reported by this function.
  return controlSymbol(symbol, size, color, pixelRatio);
}
