#pragma once
// The music library: <Music>/talven with the folders "tracks" (the default
// home of setlist items and of the DJ crate) and "playlists". Main thread.
#include <QString>
#include <optional>

// <Music>/talven, the Music folder being the home's "Music" when the system
// names none. Creates nothing.
QString musicLibraryRoot();
// Creates the root, then "tracks", then "playlists" (existing folders are
// fine); false at the first that cannot be made.
bool ensureMusicLibraryFolders();
// The folder of a setlist root or of the crate: the library's tracks folder for
// "" and "library"; else the folder a non-empty bookmark resolves to; else the
// path (a leading "~" being the home) when something exists there; none when
// the folder is offline.
std::optional<QString> resolveTracksFolder(const QString& rootPath, const std::optional<QString>& bookmark);
