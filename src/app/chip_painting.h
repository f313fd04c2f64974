#pragma once
// The look the studio's chips share: a one-line text, black on an orange
// capsule, with room around it. Main thread only.
#include <QSize>

class QFont;
class QPainter;
class QRect;
class QString;

// The capsule's size for the text in the font.
QSize chipSize(const QFont& font, const QString& text);
// Draws the capsule filling `rect` with the text in its middle.
void paintChip(QPainter& painter, const QRect& rect, const QString& text);
