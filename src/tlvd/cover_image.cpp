#include "tlvd/cover_image.h"

#include "core/folders.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QUuid>

#include <exiv2/exiv2.hpp>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

void logLocalized(const char* key) {
  talvenLog(TALVENLogLevel::error, talvenLocalized(QString::fromLatin1(key)).toStdString());
}

// The centred square of the picture; none when it cannot be cut out.
std::optional<QImage> centredSquare(const QImage& source) {
  const int side = std::min(source.width(), source.height());
  if (side < 1) return std::nullopt;
  QImage square = source.copy((source.width() - side) / 2, (source.height() - side) / 2, side, side);
  if (square.isNull()) return std::nullopt;
  return square;
}

// The square smoothly scaled and drawn over black into an opaque RGB bitmap
// (transparent parts come out dark, as an alpha-less bitmap takes them).
std::optional<QImage> squareCover(const QImage& centred) {
  const QImage square = centred.scaled(coverSide, coverSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (square.isNull()) return std::nullopt;
  QImage canvas(coverSide, coverSide, QImage::Format_RGB32);
  if (canvas.isNull()) return std::nullopt;
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(0, 0, coverSide, coverSide), square);
  painter.end();
  return canvas;
}

// The JPEG with its Exif tags, in memory.
std::optional<QByteArray> taggedJPEG(const QImage& image, const std::string& title, const std::string& author) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(coverJPEGQuality);
  if (!writer.write(image)) return std::nullopt;
  try {
    auto tagged = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                            static_cast<long>(jpeg.size()));
    if (!tagged.get()) return std::nullopt;
    tagged->readMetadata();
    Exiv2::ExifData exif;
    for (const auto& [key, value] : coverImageProperties(title, author)) exif[key] = value;
    tagged->setExifData(exif);
    tagged->writeMetadata();
    Exiv2::BasicIo& io = tagged->io();
    if (io.open() != 0) return std::nullopt;
    const Exiv2::DataBuf bytes = io.read(static_cast<long>(io.size()));
    io.close();
    if (bytes.size_ <= 0) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(bytes.pData_), static_cast<qsizetype>(bytes.size_));
  } catch (const Exiv2::AnyError&) {
    return std::nullopt;
  }
}

// Moves every cover name of the folder out of the way before a new cover
// takes its place: the picked picture, should it be one of them, to the Trash
// whatever folder it lies in; the others as removeOrTrash does (to the Trash
// outside the program's own folders). False when one stays in place.
bool setAsideCovers(const std::string& folder, const std::string& picked) {
  std::error_code ec;
  for (const char* name : coverFileNames) {
    const fs::path cover = fs::path(folder) / name;
    if (!fs::exists(fs::symlink_status(cover, ec))) continue;
    const QString path = QString::fromStdString(cover.string());
    const bool isPicked = fs::equivalent(cover, fs::path(picked), ec) && !ec;
    if (!(isPicked ? platformfolders::moveToTrash(path) : removeOrTrash(path))) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> findCoverImage(const std::string& folder) {
  for (const char* name : coverFileNames) {
    const fs::path path = fs::path(folder) / name;
    std::error_code ec;
    if (fs::exists(path, ec)) return path.string();
  }
  return std::nullopt;
}

void removeCoverImages(const std::string& folder) {
  // The project folder may be the user's own: a cover outside the program's
  // folders goes to the Trash rather than being deleted for good.
  for (const char* name : coverFileNames) {
    const QString path = QString::fromStdString((fs::path(folder) / name).string());
    if (QFileInfo::exists(path)) removeOrTrash(path);
  }
}

std::map<std::string, std::string> coverImageProperties(const std::string& title, const std::string& author) {
  std::map<std::string, std::string> tags{
      {"Exif.Image.Software", "talven Studio"},
      {"Exif.Image.DateTime",
       QDateTime::currentDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString()},
      {"Exif.Photo.UserComment", "charset=Ascii TLV spatial audio package"},
  };
  if (!title.empty()) tags["Exif.Image.ImageDescription"] = title;
  if (!author.empty()) {
    tags["Exif.Image.Artist"] = author;
    tags["Exif.Image.Copyright"] = author;
  }
  return tags;
}

bool installCoverImage(const std::string& source, const std::string& folder, const std::string& title,
                       const std::string& author) {
  QImageReader reader(QString::fromStdString(source));
  const QImage picture = reader.read();
  if (picture.isNull() || picture.width() < 1 || picture.height() < 1) {
    logLocalized("cover_err_read");
    return false;
  }
  // A crop that fails is a picture that could not be read, like a failed decode.
  const auto centred = centredSquare(picture);
  if (!centred) {
    logLocalized("cover_err_read");
    return false;
  }
  const auto square = squareCover(*centred);
  const auto jpeg = square ? taggedJPEG(*square, title, author) : std::nullopt;
  // The new cover is written whole beside the old ones first, so a failure
  // keeps whatever cover the folder had.
  const fs::path staged =
      fs::path(folder) / (".cover-" + QUuid::createUuid().toString(QUuid::Id128).toStdString() + ".jpg");
  if (!jpeg || !writeFileAtomically(QString::fromStdString(staged.string()), *jpeg)) {
    logLocalized("cover_err_write");
    return false;
  }
  if (!setAsideCovers(folder, source)) {
    std::error_code ec;
    fs::remove(staged, ec);
    logLocalized("cover_err_write");
    return false;
  }
  std::error_code renamed;
  fs::rename(staged, fs::path(folder) / "cover.jpg", renamed);
  if (renamed) {
    fs::remove(staged, renamed);
    logLocalized("cover_err_write");
    return false;
  }
  talvenLog(TALVENLogLevel::info, "Cover: " + std::to_string(picture.width()) + "x" +
                                      std::to_string(picture.height()) + " -> " + std::to_string(coverSide) + "x" +
                                      std::to_string(coverSide) + ", " + std::to_string(jpeg->size() / 1024) + " KB");
  return true;
}
