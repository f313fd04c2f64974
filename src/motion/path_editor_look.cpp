/*
 * Gives the path editor's widgets their theme colours, either as a faded colour, as a label's text
 * colour or as a thin painted rule.
 */
#include "motion/path_editor_look.h"

#include "app/theme_manager.h"

#include <QPainter>

QColor themeColorAt(const QString& role, qreal opacity) {
  QColor colour = themeColor(role);
  // Multiplies instead of replacing: a role colour with alpha 0.5 asked for at 0.2 ends at 0.1.
  colour.setAlphaF(float(colour.alphaF() * opacity));
  return colour;
}

void setTextRole(QWidget* widget, const QString& role) {
  // Changes one entry in a copy of the widget's palette and keeps the rest. The colour is fixed
  // once set, so a theme change needs another call.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, themeColor(role));
  widget->setPalette(palette);
}

PathEditorRule::PathEditorRule(Qt::Orientation orientation, qreal opacity, QWidget* parent)
    : QWidget(parent), opacity_(opacity) {
  // Only the thickness is fixed; the layout decides the length.
  if (orientation == Qt::Horizontal)
    setFixedHeight(1);
  else
    setFixedWidth(1);
}

void PathEditorRule::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setOpacity(opacity_);
  p.fillRect(rect(), themeColor(QStringLiteral("textDim")));
}
