#pragma once
// The music library: <Music>/talven with the folders "tracks" (the default
// home of setlist items and of the DJ crate) and "playlists"; the caches of
// folders and files reached through bookmarks; and the path rules that turn a
// setlist item's reference into a file without leaving the folder it names.
// Main thread.
#include <QString>
#include <map>
#include <optional>
#include <utility>

// <Music>/talven, the Music folder being the home's "Music" when the system
// names none. Creates nothing.
QString musicLibraryRoot();
// Creates the root, then "tracks", then "playlists" (existing folders are
// fine); false at the first that cannot be made.
bool ensureMusicLibraryFolders();
// The folder of a setlist root or of the crate: the library's tracks folder for
// "" and "library"; else the folder a non-empty bookmark resolves to (through
// scopedBookmarkCache under cacheKey); else the path (a leading "~" being the
// home) when something exists there; none when the folder is offline.
std::optional<QString> resolveTracksFolder(const QString& rootPath, const std::optional<QString>& bookmark,
                                           const QString& cacheKey);

// Paths reached through bookmarks whose access was started, by a key the
// caller chooses. Each entry carries exactly one start of access and removing
// it ends that access, so starts − stops always equals the number of entries.
struct TALVENScopedAccess {
  std::map<QString, QString> paths;  // key → resolved path
  quint64 starts = 0;                // accesses started since the process began
  quint64 stops = 0;
};

// The folders of setlist roots (key setlist id + "/" + root name) and of the
// crate ("prefs/crate"). Lives as long as the process.
TALVENScopedAccess& scopedBookmarkCache();
// The path cached under key; else the bookmark resolved, its access started and
// the path cached. None (and nothing cached) when the bookmark is not Base64,
// names nothing any more (one made on another system among them) or the path
// cannot be read.
std::optional<QString> resolveScopedBookmark(const QString& key, const QString& bookmark);
// resolveScopedBookmark on another cache.
std::optional<QString> resolveScopedBookmarkIn(TALVENScopedAccess& cache, const QString& key, const QString& bookmark);
// Ends the access of every entry whose key begins with prefix + "/" and drops
// them: a setlist id releases all roots of that setlist and nothing else.
void releaseScopedAccess(const QString& prefix);
// Ends the access of every entry and empties the cache.
void releaseAllScopedAccess();

// The file name (no extension) of a setlist file: the nine characters / \ : * ?
// " < > | each become "_", blanks and line breaks are trimmed at both ends, an
// empty result is "setlist", and at most the first 80 characters as the user
// sees them (grapheme clusters) are kept.
QString sanitizedFileName(const QString& displayName);
// A setlist item's reference split at its first ":" into root name and path;
// no colon, or an empty side, gives the empty root name and the whole text.
std::pair<QString, QString> splitSetItemRef(const QString& ref);
// folder/relativePath standardised, or none when the path is empty, absolute,
// holds a "\" or a "." or ".." piece, or would leave the folder.
std::optional<QString> childURLInFolder(const QString& folder, const QString& relativePath);
// The path of file relative to folder, links resolved in both and components
// compared exactly (case-sensitively); none unless the file lies strictly
// inside the folder.
std::optional<QString> relativePathInFolder(const QString& file, const QString& folder);
