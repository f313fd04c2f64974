#pragma once
// The fixed red of the array windows (a clipping channel, a capsule above 0.9),
// the same in every theme.
#include <QColor>

inline const QColor kArrayRed = QColor::fromRgb(255, 59, 48);
