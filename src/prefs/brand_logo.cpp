#include "prefs/brand_logo.h"

#include "core/folders.h"
#include "core/log.h"
#include "platform/atomic_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kLongestSide = 512;
// Larger pictures are refused unread: decoding one could take gigabytes.
constexpr int kLargestReadSide = 16384;
// The widest pixel a picture decodes to (16-bit RGBA).
constexpr qint64 kLargestPixelBytes = 8;

bool unreadable(const QString& source) {
  talvenLog(TALVENLogLevel::error, "Brand: " + QFileInfo(source).fileName().toStdString() + " nicht lesbar");
  return false;
}

}  // namespace

QString brandLogoPath() { return talvenSupportFolder() + QStringLiteral("/brand_logo.png"); }

bool importBrandLogo(const QString& source) {
  QImageReader reader(source);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (!reader.canRead() || !stored.isValid() || stored.width() > kLargestReadSide ||
      stored.height() > kLargestReadSide)
    return unreadable(source);
  // The picture as shown: a rotation the file asks for (a portrait phone photo
  // is stored on its side) swaps its sides.
  const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  const QSize shown = turned ? stored.transposed() : stored;
  // Halves round away from zero; nothing is enlarged.
  double w = shown.width();
  double h = shown.height();
  if (w > kLongestSide || h > kLongestSide) {
    const double s = kLongestSide / std::max(w, h);
    w = std::max(1.0, std::round(w * s));
    h = std::max(1.0, std::round(h * s));
  }
  const QSize size(static_cast<int>(w), static_cast<int>(h));
  // The reader scales before it turns the picture.
  if (size != shown) reader.setScaledSize(turned ? size.transposed() : size);
  // Formats that cannot decode at a smaller size decode whole first: the side
  // limit above, not Qt's default allocation limit, decides what is too large.
  const int neededMB = static_cast<int>((qint64(stored.width()) * stored.height() * kLargestPixelBytes >> 20) + 1);
  const int allowedMB = QImageReader::allocationLimit();
  if (allowedMB != 0 && neededMB > allowedMB) QImageReader::setAllocationLimit(neededMB);
  QImage image = reader.read();
  QImageReader::setAllocationLimit(allowedMB);
  if (image.isNull()) return unreadable(source);
  if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  image = image.convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return false;

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return false;

  QString error;
  if (!writeFileAtomically(brandLogoPath(), png, &error)) {
    talvenLog(TALVENLogLevel::error, "Brand: Logo schreiben fehlgeschlagen — " + error.toStdString());
    return false;
  }
  talvenLog(TALVENLogLevel::info, "Brand: Logo gespeichert, " + std::to_string(size.width()) + "x" +
                                      std::to_string(size.height()) + ", " + std::to_string(png.size() / 1024) + " KB");
  return true;
}

void removeBrandLogo() {
  QFile::remove(brandLogoPath());
  talvenLog(TALVENLogLevel::info, "Brand: Logo entfernt");
}
