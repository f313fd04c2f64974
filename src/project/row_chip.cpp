#include "project/row_chip.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <array>
#include <cmath>
#include <utility>

namespace {

// Row symbol → freedesktop icon name (empty: no standard name) and our own drawing.
struct SymbolSource {
  const char* symbol;
  const char* themeIcon;
  const char* ownDrawing;
};
constexpr std::array<SymbolSource, 5> symbolSources{{
    {"power", "system-shutdown-symbolic", ":/symbols/power.svg"},
    {"circle.dotted", "", ":/symbols/ball.svg"},
    {"eye.slash", "view-hidden-symbolic", ":/symbols/eye-slash.svg"},
    {"eye", "view-visible-symbolic", ":/symbols/eye.svg"},
    {"speaker.wave.2.fill", "audio-volume-high-symbolic", ":/symbols/speaker.svg"},
}};

// The glyph's shape in white on transparent.
QImage symbolShape(const QString& symbol, int pixels) {
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (const SymbolSource& source : symbolSources) {
    if (symbol != QLatin1String(source.symbol)) continue;
    const QIcon themed = *source.themeIcon ? QIcon::fromTheme(QLatin1String(source.themeIcon)) : QIcon();
    QPainter painter(&image);
    if (!themed.isNull()) {
      painter.drawPixmap(0, 0, themed.pixmap(pixels, pixels));
    } else {
      QSvgRenderer own(QString::fromLatin1(source.ownDrawing));
      own.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    break;
  }
  return image;
}

}  // namespace

QPixmap rowSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio) {
  const int pixels = static_cast<int>(std::lround(size * pixelRatio));
  QImage image = symbolShape(symbol, pixels);
  // Theme icons come in their own colours: keep the shape, take the row's colour.
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), color);
  painter.end();
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(pixelRatio);
  return pixmap;
}

TALVENRowChip::TALVENRowChip(QSize size, qreal cornerRadius, QWidget* parent)
    : QAbstractButton(parent), cornerRadius_(cornerRadius) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void TALVENRowChip::setLabelText(const QString& text, const QFont& font) {
  symbol_.clear();
  setText(text);
  setFont(font);
  update();
}

void TALVENRowChip::setLabelSymbol(const QString& symbol) {
  setText({});
  symbol_ = symbol;
  update();
}

void TALVENRowChip::setColors(const QColor& fill, const QColor& label) {
  fill_ = fill;
  label_ = label;
  update();
}

void TALVENRowChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  painter.fillPath(shape, fill_);
  if (!symbol_.isEmpty()) {
    constexpr int symbolSize = 11;
    const QPixmap glyph = rowSymbol(symbol_, symbolSize, label_, devicePixelRatioF());
    const QRect target(QPoint(0, 0), QSize(symbolSize, symbolSize));
    painter.drawPixmap(target.translated(rect().center() - target.center()), glyph);
    return;
  }
  painter.setPen(label_);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text());
}
