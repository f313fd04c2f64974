#pragma once
// The recorder pane's symbols ("record.circle", "stop.circle.fill",
// "checkmark.shield", "exclamationmark.shield"), in one colour. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio.
QPixmap ripSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
