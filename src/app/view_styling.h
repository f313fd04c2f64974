#pragma once
// How a view keeps its looked-up texts and theme colours current. A view
// hands over the function that applies them; it runs once at once, again on
// every change of the shared theme (then the view repaints), and each time
// the view is shown, so a window opened or shown again after a change of
// language takes the new texts. The function lives as long as the view.
// Main thread only.
#include <QColor>
#include <functional>

class QWidget;

void keepStyled(QWidget& view, std::function<void()> apply);

// Colours a label's or a flat button's text.
void setTextColour(QWidget* widget, const QColor& colour);
// The colour with its opacity scaled by opacity (0 … 1).
QColor withOpacity(QColor colour, qreal opacity);
