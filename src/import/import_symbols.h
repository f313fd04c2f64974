#pragma once
// The symbols of the import windows ("square.and.arrow.down",
// "checkmark.seal.fill", "waveform.and.magnifyingglass", "info.circle",
// "play.circle.fill", "bed.double.fill", "figure.walk", "pin.fill",
// "point.topleft.down.to.point.bottomright.curvepath", "waveform",
// "questionmark.circle", "exclamationmark.triangle"), drawn by the program
// in one colour; any other name is a shared control's symbol. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio.
QPixmap importSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
