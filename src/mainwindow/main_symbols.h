#pragma once
// The symbols of the main window's toolbar, track list and side pane: the
// desktop theme's icon of the same meaning where the standard names one, else
// the program's own drawing, in one colour. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio; a transparent
// pixmap for a symbol the table does not hold.
QPixmap mainSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
