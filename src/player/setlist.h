#pragma once
// A setlist as the player reads it: a named, ordered list of files, each item
// pointing to its file through a named root folder of the setlist and a path
// relative to it, or through a bookmark of the file itself. The setlist store
// keeps and writes setlists; these records carry what the player needs of them.
// Main thread.
#include "player/music_library.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

struct TLVSetlist;

struct TLVSetItem {
  // Root name, ":" and a path relative to that root; a bare relative path for
  // the default root (the empty name); the file's absolute path for a
  // bookmarked item.
  QString ref;
  QString bm;  // Base64 bookmark of the file itself; empty when it lives under a root
  QString title;  // the file name without extension when added
  // Carried through reading and writing as they stand; the store never computes them.
  QString artist;
  double dur = 0;
  double bpm = 0;
  double downbeat = 0;
  double gainDB = 0;
  QString key;
  QList<double> cues;
  qint64 energy = 0;

  // The item's file: under the root its ref names, when that root is online
  // and the path stays inside it; else through the item's bookmark; else none.
  std::optional<QString> resolvedURL(const TLVSetlist& setlist) const;

  bool operator==(const TLVSetItem&) const = default;
};

struct TLVSetlist {
  QString id;
  QString name;
  // Root name → "library" (the library's tracks folder) or a folder path
  // (absolute, or beginning with "~"). The empty name is the default root.
  QMap<QString, QString> roots;
  QMap<QString, QString> books;  // root name → Base64 bookmark of its folder
  QList<TLVSetItem> items;       // in playing order
  std::optional<QString> file;   // the setlist's file; none until first saved

  // The folder of a root (its bookmark first, access key id + "/" + root name),
  // or none when the setlist has no such root or it is offline.
  std::optional<QString> rootFolder(const QString& rootName) const;
  // The file of every item, as its resolvedURL gives it, in item order; each
  // root is resolved once for all of them.
  std::vector<std::optional<QString>> resolvedURLs() const;

  bool operator==(const TLVSetlist&) const = default;
};

// Files of bookmarked items by their ref, with access started; shared by every
// view of setlists and never released while the program runs.
TALVENScopedAccess& itemBookmarkCache();
// resolveScopedBookmark on itemBookmarkCache with the ref as key.
std::optional<QString> resolveItemBookmark(const QString& ref, const QString& bookmark);
// Keeps a file whose bookmark was just made, and found readable, as the
// resolution of its item's ref, with access started, as resolveItemBookmark
// would keep it.
void rememberItemBookmark(const QString& ref, const QString& file);
