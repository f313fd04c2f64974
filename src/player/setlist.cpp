#include "player/setlist.h"

std::optional<QString> TLVSetlist::rootFolder(const QString& rootName) const {
  const auto root = roots.constFind(rootName);
  if (root == roots.constEnd()) return std::nullopt;
  const auto book = books.constFind(rootName);
  return resolveTracksFolder(*root, book == books.constEnd() ? std::nullopt : std::optional<QString>(*book),
                             id + QLatin1Char('/') + rootName);
}

std::optional<QString> TLVSetItem::resolvedURL(const TLVSetlist& setlist) const {
  const auto [rootName, path] = splitSetItemRef(ref);
  if (const std::optional<QString> folder = setlist.rootFolder(rootName))
    if (std::optional<QString> file = childURLInFolder(*folder, path)) return file;
  if (bm.isEmpty()) return std::nullopt;
  return resolveItemBookmark(ref, bm);
}

TALVENScopedAccess& itemBookmarkCache() {
  static TALVENScopedAccess cache;
  return cache;
}

std::optional<QString> resolveItemBookmark(const QString& ref, const QString& bookmark) {
  return resolveScopedBookmarkIn(itemBookmarkCache(), ref, bookmark);
}
