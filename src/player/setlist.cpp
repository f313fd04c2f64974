/*
 * Turns setlist items into files on disk. An item's ref is split into a root name and a path, the
 * root is resolved to a folder, and the path is looked up inside that folder. When this gives
 * nothing, the item's own bookmark is tried through one cache that lives as long as the program
 * and is keyed by ref.
 */
#include "player/setlist.h"

#include <QHash>

std::optional<QString> TLVSetlist::rootFolder(const QString& rootName) const {
  const auto root = roots.constFind(rootName);
  if (root == roots.constEnd()) return std::nullopt;
  const auto book = books.constFind(rootName);
  return resolveTracksFolder(*root, book == books.constEnd() ? std::nullopt : std::optional<QString>(*book),
                             id + QLatin1Char('/') + rootName);
}

namespace {

// An item's file under its root's folder (as resolved), else through its bookmark.
std::optional<QString> itemFile(const TLVSetItem& item, const QString& path, const std::optional<QString>& folder) {
  if (folder)
    if (std::optional<QString> file = childURLInFolder(*folder, path)) return file;
  if (item.bm.isEmpty()) return std::nullopt;
  return resolveItemBookmark(item.ref, item.bm);
}

}  // namespace

std::optional<QString> TLVSetItem::resolvedURL(const TLVSetlist& setlist) const {
  const auto [rootName, path] = splitSetItemRef(ref);
  return itemFile(*this, path, setlist.rootFolder(rootName));
}

std::vector<std::optional<QString>> TLVSetlist::resolvedURLs() const {
  QHash<QString, std::optional<QString>> folders;
  std::vector<std::optional<QString>> files;
  files.reserve(static_cast<size_t>(items.size()));
  for (const TLVSetItem& item : items) {
    const auto [rootName, path] = splitSetItemRef(item.ref);
    auto folder = folders.constFind(rootName);
    // An offline root is kept as an empty result too, so it is tried once per call and not again
    // for each of its items.
    if (folder == folders.cend()) folder = folders.insert(rootName, rootFolder(rootName));
    files.push_back(itemFile(item, path, *folder));
  }
  return files;
}

TALVENScopedAccess& itemBookmarkCache() {
  static TALVENScopedAccess cache;
  return cache;
}

std::optional<QString> resolveItemBookmark(const QString& ref, const QString& bookmark) {
  return resolveScopedBookmarkIn(itemBookmarkCache(), ref, bookmark);
}

void rememberItemBookmark(const QString& ref, const QString& file) {
  TALVENScopedAccess& cache = itemBookmarkCache();
  // emplace leaves a path already held for the ref as it is, and starts goes up only for a real
  // insertion.
  if (cache.paths.emplace(ref, file).second) ++cache.starts;
}
