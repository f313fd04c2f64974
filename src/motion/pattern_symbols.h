#pragma once
// The symbols of the pattern choosers ("circle.fill", "circle.dashed",
// "arrow.clockwise", "arrow.counterclockwise", "arrow.left.arrow.right") in
// one colour, size × size device-independent pixels; transparent for a symbol
// it does not know. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

QPixmap patternSymbol(const QString& symbol, int size, const QColor& colour, qreal pixelRatio);
