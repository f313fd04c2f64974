#pragma once
// Paints a widget's background in one colour through its palette, so that
// views of other folders placed inside keep their own style. Main thread.
#include <QColor>
#include <QPalette>
#include <QWidget>

inline void fillWith(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}
