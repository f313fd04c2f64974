#pragma once
// The symbols of the reaction editor: its frame, the test pads' keys and the
// presets' icons, drawn in one colour. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio; a transparent
// pixmap for a symbol the editor does not draw.
QPixmap reactSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
