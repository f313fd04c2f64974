#pragma once
// The symbols of the space monitor's buttons and of the physics views
// ("cube", "wind", "ear.fill", "atom", "arrow.forward", …): the desktop
// theme's icon of the same meaning where one exists, else the program's own
// drawing, in one colour; the shared controls' symbols for the rest. Main thread.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio.
QPixmap spaceSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
