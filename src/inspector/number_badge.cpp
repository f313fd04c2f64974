/*
 * Paints a track number in a disc whose look depends on one flag. The number is fixed at
 * construction; showEnabled changes the flag and asks for a repaint.
 */
#include "inspector/number_badge.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"

#include <QPainter>

NumberBadge::NumberBadge(long long number, bool enabled, QWidget* parent)
    : QAbstractButton(parent), number_(number), enabled_(enabled) {
  setFixedSize(26, 26);
  setCursor(Qt::PointingHandCursor);
}

void NumberBadge::showEnabled(bool enabled) {
  enabled_ = enabled;
  update();
}

void NumberBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The inset is half the ring's 1.5 pen width, so the outer edge of the stroke ends at the
  // widget's edge.
  const QRectF disc = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  if (enabled_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(QStringLiteral("accent")));
  } else {
    painter.setPen(QPen(themeColor(QStringLiteral("textDim")), 1.5));
    painter.setBrush(Qt::NoBrush);
  }
  painter.drawEllipse(disc);
  painter.setFont(monospacedFont(12, QFont::Bold));
  // The filled disc was drawn without a pen, and text needs one.
  painter.setPen(themeColor(enabled_ ? QStringLiteral("base") : QStringLiteral("textDim")));
  painter.drawText(rect(), Qt::AlignCenter, QString::number(number_));
}
