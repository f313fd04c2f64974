/*
 * Measures and draws a text capsule with the same insets in both steps. Give paintChip a painter
 * with the font chipSize measured: it wraps only when the rectangle is taller than one line in
 * that font.
 */
#include "app/chip_painting.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>

namespace {
constexpr int kChipInsetX = 14, kChipInsetY = 8;
const QColor kOrange(255, 149, 0);
}  // namespace

QSize chipSize(const QFont& font, const QString& text, int maxWidth) {
  const QFontMetrics metrics(font);
  const QSize line(metrics.horizontalAdvance(text) + 2 * kChipInsetX, metrics.height() + 2 * kChipInsetY);
  if (line.width() <= maxWidth) return line;
  // A maxWidth of 100 leaves 72 for the text; at 28 or less, the floor of 1 keeps the width
  // positive.
  const int textWidth = std::max(1, maxWidth - 2 * kChipInsetX);
  const QRect wrapped = metrics.boundingRect(QRect(0, 0, textWidth, 1 << 24), Qt::TextWordWrap, text);
  return {maxWidth, wrapped.height() + 2 * kChipInsetY};
}

void paintChip(QPainter& painter, const QRect& rect, const QString& text) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kOrange);
  // A wrapped chip keeps the corners of a one-line capsule; a one-line chip
  // never wraps, however its text's width rounds.
  const int lineHeight = QFontMetrics(painter.font()).height() + 2 * kChipInsetY;
  // With a font height of 16 the line is 32 high and the radius 16, also for taller chips.
  const qreal radius = std::min(rect.height(), lineHeight) / 2.0;
  painter.drawRoundedRect(QRectF(rect), radius, radius);
  painter.setPen(Qt::black);
  int flags = Qt::AlignCenter;
  if (rect.height() > lineHeight) flags |= Qt::TextWordWrap;
  painter.drawText(rect.adjusted(kChipInsetX, kChipInsetY, -kChipInsetX, -kChipInsetY), flags, text);
}
