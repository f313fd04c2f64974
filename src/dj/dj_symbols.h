#pragma once
// The symbols of the DJ tab's views, by their names: the desktop theme's icon
// of the same meaning where one exists, else the program's own drawing, in one
// colour. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio; a transparent
// pixmap for a symbol the DJ views do not use.
QPixmap djSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
