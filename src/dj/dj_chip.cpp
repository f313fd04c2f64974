/*
 * Draws a button from its Look and measures it by the same sum of symbol, gap and text width, so a
 * chip at its size hint has room for its content and padding. A new look enters through setLook,
 * which asks for both a new layout and a repaint.
 */
#include "dj/dj_chip.h"

#include "dj/dj_symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kSymbolGap = 3;  // between a symbol and its text
}  // namespace

// Tab reaches the chip, but a click leaves the keyboard focus where it was.
DJChip::DJChip(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::TabFocus); }

void DJChip::setLook(const Look& look) {
  look_ = look;
  setFont(look_.font);
  if (look_.fixed.isValid()) setFixedSize(look_.fixed);
  updateGeometry();
  update();
}

QSize DJChip::sizeHint() const {
  if (look_.fixed.isValid()) return look_.fixed;
  const QFontMetricsF metrics(look_.font);
  double w = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
  double h = text().isEmpty() ? 0 : metrics.height();
  if (!look_.symbol.isEmpty()) {
    // A 10-point symbol beside a text 20.4 wide gives 33.4, rounded up to 34 before the padding is
    // added.
    w += look_.symbolSize + (text().isEmpty() ? 0 : kSymbolGap);
    h = std::max(h, static_cast<double>(look_.symbolSize));
  }
  return {static_cast<int>(std::ceil(w)) + look_.padding.left() + look_.padding.right(),
          static_cast<int>(std::ceil(h)) + look_.padding.top() + look_.padding.bottom()};
}

QSize DJChip::minimumSizeHint() const { return sizeHint(); }

void DJChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half a point so that the outline, 1 wide and centred on the path, lies inside the
  // widget and is not half cut off.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, look_.radius, look_.radius);
  painter.fillPath(shape, look_.fill);
  if (look_.outline.isValid()) painter.strokePath(shape, QPen(look_.outline, 1));
  const QFontMetricsF metrics(look_.font);
  const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
  const double symbolWidth = look_.symbol.isEmpty() ? 0 : look_.symbolSize;
  const double gap = symbolWidth > 0 && textWidth > 0 ? kSymbolGap : 0;
  // Centred in the whole width; in a chip narrower than its content x turns negative and both ends
  // overflow equally.
  double x = (width() - (symbolWidth + gap + textWidth)) / 2;
  if (symbolWidth > 0) {
    const QPixmap symbol = djSymbol(look_.symbol, look_.symbolSize, look_.text, devicePixelRatioF());
    painter.drawPixmap(QPointF(x, (height() - look_.symbolSize) / 2.0), symbol);
    x += symbolWidth + gap;
  }
  if (textWidth > 0) {
    painter.setFont(look_.font);
    painter.setPen(look_.text);
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
}
