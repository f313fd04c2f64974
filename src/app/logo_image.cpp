/*
 * Renders the vector logo at the screen's real pixel count.
 */
#include "app/logo_image.h"

#include <QPainter>
#include <QSvgRenderer>

QPixmap talvenLogoPixmap(int side, qreal devicePixelRatio) {
  QSvgRenderer svg(QStringLiteral(":/images/talven_logo.svg"));
  svg.setAspectRatioMode(Qt::KeepAspectRatio);
  const int pixels = static_cast<int>(side * devicePixelRatio);
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  svg.render(&painter);
  painter.end();
  // Set after painting, so the drawing fills the device pixels: side 32 at ratio 2 paints 64
  // pixels, shown as 32.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}
