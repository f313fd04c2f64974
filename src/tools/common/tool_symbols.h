#pragma once
// The symbols of the Tools tab, its panes and the overview pages, by their
// symbol names ("stethoscope", "checkmark.seal", "plusminus.circle", …), drawn
// in one colour; a name not in the tools' table is a shared control's symbol.
// Main thread only.
#include <QColor>
#include <QPixmap>
#include <QString>

// size × size device-independent pixels at the pixel ratio; transparent for an unknown name.
QPixmap toolSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
