#pragma once
// The symbols of the lift windows: "plus", "plus.square.on.square", "trash"
// and "plus.circle" drawn by the program; any other name is an import
// window's or a shared control's symbol. In one colour. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio.
QPixmap liftSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
