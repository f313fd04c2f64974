#include "motion/pattern_symbols.h"

#include "app/control_symbol.h"

#include <QPainter>
#include <QTransform>

#include <functional>

namespace {

// Draws on a 24 × 24 grid scaled to the pixmap.
QPixmap drawn(int size, qreal pixelRatio, const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(QSize(size, size) * pixelRatio);
  pixmap.setDevicePixelRatio(pixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  draw(p);
  return pixmap;
}

}  // namespace

QPixmap patternSymbol(const QString& symbol, int size, const QColor& colour, qreal pixelRatio) {
  if (symbol == QLatin1String("circle.fill") || symbol == QLatin1String("arrow.counterclockwise"))
    return controlSymbol(symbol, size, colour, pixelRatio);
  if (symbol == QLatin1String("arrow.clockwise")) {
    QPixmap mirrored =
        controlSymbol(QStringLiteral("arrow.counterclockwise"), size, colour, pixelRatio).transformed(QTransform::fromScale(-1, 1));
    mirrored.setDevicePixelRatio(pixelRatio);
    return mirrored;
  }
  if (symbol == QLatin1String("circle.dashed")) {
    return drawn(size, pixelRatio, [&colour](QPainter& p) {
      QPen pen(colour, 2.2, Qt::CustomDashLine, Qt::FlatCap);
      pen.setDashPattern({1.4, 1.4});
      p.setPen(pen);
      p.drawEllipse(QPointF(12, 12), 9, 9);
    });
  }
  if (symbol == QLatin1String("arrow.left.arrow.right")) {
    return drawn(size, pixelRatio, [&colour](QPainter& p) {
      p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // A left arrow above a right arrow.
      p.drawLine(QPointF(4, 8), QPointF(20, 8));
      p.drawPolyline(QPolygonF({QPointF(8, 4), QPointF(4, 8), QPointF(8, 12)}));
      p.drawLine(QPointF(4, 16), QPointF(20, 16));
      p.drawPolyline(QPolygonF({QPointF(16, 12), QPointF(20, 16), QPointF(16, 20)}));
    });
  }
  QPixmap none(QSize(size, size) * pixelRatio);
  none.setDevicePixelRatio(pixelRatio);
  none.fill(Qt::transparent);
  return none;
}
