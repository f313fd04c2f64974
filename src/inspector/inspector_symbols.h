#pragma once
// The symbols of the inspector's section headers and rows ("circle.dotted",
// "circle", "circle.fill", "chevron.down", "chevron.right", "trash",
// "diamond.fill", "scope", "arrow.left.and.right.square"), and through the
// main window's table the warning triangle, the info circle and the reset
// arrow: in one colour, size × size device-independent pixels.
// Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

QPixmap inspectorSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
