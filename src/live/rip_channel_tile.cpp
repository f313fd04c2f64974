/*
 * Paints a channel tile by hand from its armed flag and its level. The constructor fixes label,
 * font and size; after that only setLevel() changes the look, by asking for a repaint. Theme
 * colours are read anew at each paint.
 */
#include "live/rip_channel_tile.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

// An invalid base counts as black and an invalid target as white, so a missing theme colour still
// gives something to paint.
QColor mixColor(const QColor& base, const QColor& target, double amount) {
  const QColor a = base.isValid() ? base.toRgb() : QColor(Qt::black);
  const QColor b = target.isValid() ? target.toRgb() : QColor(Qt::white);
  const double t = std::clamp(amount, 0.0, 1.0);
  const auto mix = [t](double x, double y) { return x * (1 - t) + y * t; };
  return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                          float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

RipChannelTile::RipChannelTile(const QString& label, bool armed, double level, bool small, QWidget* parent)
    : QAbstractButton(parent), armed_(armed), level_(level) {
  setText(label);
  setFont(pointFont(small ? 9 : 12, armed ? QFont::Bold : QFont::Normal));
  setFixedSize(52, 30);
  setCursor(Qt::PointingHandCursor);
}

void RipChannelTile::setLevel(double level) {
  // Meters tend to repeat the same value; an unchanged one costs no repaint.
  if (level == level_) return;
  level_ = level;
  update();
}

void RipChannelTile::paintEvent(QPaintEvent*) {
  // Capped for painting only: level() still returns what was set, even above 1.
  const double m = std::min(level_, 1.0);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(0.5);
  // Half a pixel inwards, so the 1-wide outline stays inside the widget and falls on whole pixels.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, 6, 6);
  const QColor accent = themeColor(QStringLiteral("accent"));
  const QColor accent2 = themeColor(QStringLiteral("accent2"));
  if (armed_) {
    painter.fillPath(shape, withOpacity(accent, 0.25));
    painter.setPen(QPen(withOpacity(accent, 0.6), 1));
  } else {
    painter.fillPath(shape, mixColor(themeColor(QStringLiteral("surface")), accent2, 0.18 * m));
    // At level 0.5 the line colour has opacity 0.75 and is then mixed 30 % towards "accent2".
    painter.setPen(QPen(mixColor(withOpacity(themeColor(QStringLiteral("line")), 1 - 0.5 * m), accent2, 0.6 * m), 1));
  }
  painter.drawPath(shape);

  // The label over the 4-pt bar, the two centred as one column 2 apart.
  const QFontMetrics metrics(font());
  // With a font 14 high the column is 20, so it starts at 5 in the 30-high tile.
  const int column = metrics.height() + 2 + 4;
  const int top = (height() - column) / 2;
  painter.setFont(font());
  painter.setPen(themeColor(armed_ ? QStringLiteral("textPrimary") : QStringLiteral("textDim")));
  // A label longer than the tile (a long word of another language) loses its middle.
  painter.drawText(QRect(0, top, width(), metrics.height()), Qt::AlignCenter,
                   metrics.elidedText(text(), Qt::ElideMiddle, width() - 4));
  const QRectF bar(4, top + metrics.height() + 2, width() - 8, 4);
  QPainterPath barShape;
  barShape.addRoundedRect(bar, 2, 2);
  // From silence to full level the bar's opacity runs from 0.3 to 1 when armed, and from 0.06 to
  // 0.56 when not.
  painter.fillPath(barShape, withOpacity(accent2, armed_ ? 0.7 * m + 0.3 : 0.5 * m + 0.06));
}
