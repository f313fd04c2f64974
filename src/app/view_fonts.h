#pragma once
// Fonts of the views. Sizes are in points, and one point is one
// device-independent pixel, so fonts are sized in pixels: a view looks the same
// whatever DPI setting the desktop has.
#include <QFont>

// The application's font at a size in points.
QFont pointFont(int points, QFont::Weight weight = QFont::Normal);
// The system's fixed-width font at a size in points ("monospaced").
QFont monospacedFont(int points, QFont::Weight weight = QFont::Normal);
// The font with extra space between letters, in points.
QFont letterSpaced(QFont font, qreal points);
