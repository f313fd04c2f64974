#pragma once
// The timeline toolbar's symbols ("ruler", "scissors", "repeat", …) in one
// colour: the desktop theme's icon where one has the meaning, else the
// program's own drawing. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels; transparent for a symbol not in the table.
QPixmap timelineSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
