#pragma once
// The look the studio's chips share: a text, black on an orange capsule, with
// room around it; a text wider than the chip may be wraps onto more lines.
// Main thread only.
#include <QSize>

class QFont;
class QPainter;
class QRect;
class QString;

// The capsule's size for the text in the font: one line, or the text wrapped
// at words when one line would be wider than maxWidth.
QSize chipSize(const QFont& font, const QString& text, int maxWidth = 1 << 24);
// Draws the capsule filling `rect` with the text in its middle.
void paintChip(QPainter& painter, const QRect& rect, const QString& text);
