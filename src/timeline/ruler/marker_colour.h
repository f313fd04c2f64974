#pragma once
// The colour of marker flags and of their lines across the lanes.
#include <QColor>

inline QColor markerColour() { return QColor::fromRgbF(1.0f, 0.78f, 0.25f); }
