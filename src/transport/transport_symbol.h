#pragma once
// The symbols of the transport and video windows and the play tab, drawn by the program in one
// colour and named as the icons they stand for ("play.fill", "stop.fill",
// "figure.walk", "film", …), so that every button shows its symbol on a
// desktop without an icon theme. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio; transparent for a
// name the program does not draw.
QPixmap transportSymbol(const QString& name, int size, const QColor& color, qreal pixelRatio);
