#pragma once
// A bar on the theme's "surface" with a 1-point "line" rule along its bottom
// edge: the studio's tab row and the Tools tab's pane bar. Header only.
#include "app/theme_manager.h"

#include <QPainter>
#include <QWidget>

class RuledBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(QStringLiteral("surface")));
    painter.fillRect(QRect(0, height() - 1, width(), 1), themeColor(QStringLiteral("line")));
  }
};
