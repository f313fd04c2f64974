/*
 * Draws the symbol's shape into a transparent image, then replaces its colours while keeping its
 * alpha.
 */
#include "project/tinted_symbol.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <utility>

QPixmap tintedSymbol(std::span<const SymbolSource> sources, const QString& symbol, int size, const QColor& color,
                     qreal pixelRatio) {
  // Size 16 at ratio 1.5 gives 24 real pixels a side. Drawing uses these, as the ratio is set only
  // on the finished pixmap.
  const int pixels = static_cast<int>(std::lround(size * pixelRatio));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  for (const SymbolSource& source : sources) {
    if (symbol != QLatin1String(source.symbol)) continue;
    // Tests the first character, so an empty name skips the theme lookup.
    const QIcon themed = *source.themeIcon ? QIcon::fromTheme(QLatin1String(source.themeIcon)) : QIcon();
    if (!themed.isNull())
      painter.drawPixmap(0, 0, themed.pixmap(pixels, pixels));
    else
      QSvgRenderer(QString::fromLatin1(source.ownDrawing)).render(&painter, QRectF(0, 0, pixels, pixels));
    break;
  }
  // Theme icons come in their own colours: keep the shape, take the given colour.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), color);
  // The painter must let go of the image before it is moved away.
  painter.end();
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(pixelRatio);
  return pixmap;
}
