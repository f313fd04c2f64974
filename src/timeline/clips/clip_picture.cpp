#include "timeline/clips/clip_picture.h"

#include <QPainter>
#include <list>

namespace {

// Enough for a screen full of rows at 4K, several times over.
constexpr qsizetype kKeptBytes = qsizetype(64) << 20;

// The pictures holding an image, the most recently drawn first, and their bytes.
std::list<ClipPicture*>& keptPictures() {
  static std::list<ClipPicture*> kept;
  return kept;
}
qsizetype keptBytes = 0;

}  // namespace

ClipPicture::~ClipPicture() { clear(); }

void ClipPicture::clear() {
  if (!image_.isNull()) keptBytes -= image_.sizeInBytes();
  image_ = QImage();
  area_ = QRect();
  keptPictures().remove(this);
}

void ClipPicture::paint(QPainter& painter, QRect exposed, QRect area, const ClipPictureKey& key,
                        const std::function<void(QPainter&, QRect)>& draw) {
  if (image_.isNull() || !(key_ == key) || !area_.contains(exposed)) {
    clear();
    image_ = QImage((QSizeF(area.size()) * key.pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(key.pixelRatio);
    // Point sizes of the label follow the screen's resolution, as on the row itself.
    image_.setDotsPerMeterX(qRound(painter.device()->logicalDpiX() / 0.0254));
    image_.setDotsPerMeterY(qRound(painter.device()->logicalDpiY() / 0.0254));
    image_.fill(Qt::transparent);
    {
      QPainter picture(&image_);
      picture.setFont(painter.font());  // the row's own font
      picture.translate(-area.topLeft());
      draw(picture, area);
    }
    area_ = area;
    key_ = key;
    ++draws_;
    std::list<ClipPicture*>& kept = keptPictures();
    kept.push_front(this);
    keptBytes += image_.sizeInBytes();
    while (keptBytes > kKeptBytes && kept.back() != this) kept.back()->clear();
  }
  const QRect source = exposed.translated(-area_.topLeft());
  painter.drawImage(QRectF(exposed), image_,
                    QRectF(QPointF(source.topLeft()) * key_.pixelRatio, QSizeF(source.size()) * key_.pixelRatio));
}
