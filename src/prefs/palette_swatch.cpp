/*
 * Draws a fixed-size rounded swatch in the colour its text names. Setting a new text updates the
 * tooltip and asks for a repaint, which turns the text into a colour only while painting.
 */
#include "prefs/palette_swatch.h"

#include "app/color_hex.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kWidth = 26;
constexpr int kHeight = 18;
constexpr qreal kCornerRadius = 4;
}  // namespace

PaletteSwatch::PaletteSwatch(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(kWidth, kHeight);
  setCursor(Qt::PointingHandCursor);
}

void PaletteSwatch::setHex(const QString& hex) {
  // The same text again costs no repaint, so a caller may set it on every refresh.
  if (hex == hex_) return;
  hex_ = hex;
  setToolTip(hex);
  update();
}

void PaletteSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // Half the outline's width inside, so the whole outline lies on the swatch.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), kCornerRadius, kCornerRadius);
  painter.fillPath(shape, nsColorFromHex(hex_));
  painter.strokePath(shape, QPen(QColor(0, 0, 0, 128), 0.5));
}
