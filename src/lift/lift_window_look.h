#pragma once

#include <QColor>

class QWidget;

// The lift windows draw light text on a dark ground of their own, whatever the
// application's theme: every text and symbol colour in them derives from these.
inline const QColor kLiftWindowText(230, 230, 232);

// Gives the window its ground and the light text (disabled buttons at a third of it).
void setLiftWindowColours(QWidget& window, const QColor& background);
