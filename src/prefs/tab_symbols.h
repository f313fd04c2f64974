#pragma once
// The symbols of the settings window (its tabs, the MIDI items, the logo
// placeholder), by their symbol names ("gearshape", "circle.dotted", …), drawn
// in one colour. Main thread only.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// An empty icon for a name the window does not use.
QIcon tabSymbol(const QString& symbol, const QColor& color, qreal pixelRatio);
// size × size device-independent pixels; transparent for a name the window does not use.
QPixmap symbolPixmap(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
