// The covers of the play tab's items: the image files the user assigned and
// the covers of streamable packages, both kept only in the tab's state.
#include "player/player_tab_model.h"

#include <QImageReader>

void PlayerTabModel::assignCoverFile(const QString& path, const QString& imageFile) {
  coverMap_.insert(path, imageFile);
  bumpRev();
}

std::optional<QImage> PlayerTabModel::coverImage(const QString& path) const {
  if (const auto assigned = coverMap_.constFind(path); assigned != coverMap_.cend()) {
    QImageReader reader(*assigned);
    if (QImage image = reader.read(); !image.isNull()) return image;
  }
  if (const auto loaded = tlvdCovers_.constFind(path); loaded != tlvdCovers_.cend()) return *loaded;
  return std::nullopt;
}

void PlayerTabModel::loadPackageCover(const QString& path) {
  if (path.isEmpty() || playerItemExtension(path) != QLatin1String("tlvd")) return;
  if (tlvdCovers_.contains(path) || tlvdNoCover_.contains(path)) return;
  loadCoverTask(path, [this, path](std::optional<QImage> image) {
    if (image)
      tlvdCovers_.insert(path, std::move(*image));
    else
      tlvdNoCover_.insert(path);
    bumpRev();
  });
}
