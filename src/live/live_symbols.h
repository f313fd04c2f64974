#pragma once
// The live folder's symbols (the recorder pane's "record.circle",
// "stop.circle.fill", "checkmark.shield", "exclamationmark.shield"; the live
// capture window's "speaker.wave.2.fill", "waveform.circle.fill", "circle",
// "checkmark.seal.fill", "exclamationmark.triangle.fill"), in one colour.
// Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio.
QPixmap liveSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
