#include "app/chip_painting.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>

namespace {
constexpr int kChipInsetX = 14, kChipInsetY = 8;
const QColor kOrange(255, 149, 0);
}  // namespace

QSize chipSize(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  return {metrics.horizontalAdvance(text) + 2 * kChipInsetX, metrics.height() + 2 * kChipInsetY};
}

void paintChip(QPainter& painter, const QRect& rect, const QString& text) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kOrange);
  const qreal radius = rect.height() / 2.0;
  painter.drawRoundedRect(QRectF(rect), radius, radius);
  painter.setPen(Qt::black);
  painter.drawText(rect.adjusted(kChipInsetX, kChipInsetY, -kChipInsetX, -kChipInsetY), Qt::AlignCenter, text);
}
