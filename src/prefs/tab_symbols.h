#pragma once
// The symbols of the settings window's tabs, by their symbol names
// ("gearshape", "paintpalette", …), drawn in one colour. Main thread only.
#include <QColor>
#include <QIcon>
#include <QString>

// An empty icon for a name the window does not use.
QIcon tabSymbol(const QString& symbol, const QColor& color, qreal pixelRatio);
