#pragma once
// The symbols of the stem windows: "xmark", "xmark.circle.fill" and
// "brain.head.profile" drawn by the program; "arrow.clockwise" is the reaction
// editor's; any other name is an import window's or a shared control's symbol.
// In one colour. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio.
QPixmap stemSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
