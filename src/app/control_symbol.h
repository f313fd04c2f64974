#pragma once
// The symbols of the shared controls ("xmark.circle", "hourglass",
// "arrow.counterclockwise", "globe", "globe.fill", "magnifyingglass",
// "circle.fill", "cube", "cube.fill", "wand.and.rays", "checkmark.circle.fill",
// "xmark.octagon.fill", "exclamationmark.octagon.fill") and the track rows' glyphs (see rowSymbol): the desktop
// theme's icon of the same meaning where one exists, else the program's own
// drawing, in one colour. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio; a transparent
// pixmap for a symbol the program does not know.
QPixmap controlSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
