#pragma once
// The symbols of the export settings sheet's note rows ("info.circle",
// "checkmark.circle", "exclamationmark.triangle"), drawn by the program in one
// colour; any other name is a shared control's symbol. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio.
QPixmap sheetSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
