#pragma once
// Per-user folders of the desktop (XDG base directories) and the freedesktop Trash.
// Paths are absolute, without a trailing slash unless stated. Any thread.
#include <QString>
#include <QStringList>
#include <string>

namespace platformfolders {

// Application Support: $XDG_DATA_HOME (~/.local/share) first, then the other data folders.
QStringList applicationSupportFolders();
// The user's Caches folders: $XDG_CACHE_HOME (~/.cache).
QStringList cachesFolders();
// The system temporary folder, ending with a slash ($TMPDIR or /tmp).
QString temporaryFolder();
// The user's music folder (XDG music directory, ~/Music).
QString musicFolder();
// Moves a file or folder to the freedesktop Trash (the home trash, or the
// trash of the top folder of another file system, each made when missing);
// true on success, else the file stays where it was and *error (when given)
// says why. The path is bytes, as Linux names are: a name that is no UTF-8
// goes to the Trash as it is, and its .trashinfo keeps it percent-encoded.
bool moveToTrash(const std::string& path, std::string* error = nullptr);
// The same for a path as Qt holds it (QFile::encodeName gives its bytes).
bool moveToTrash(const QString& path, QString* error = nullptr);

}  // namespace platformfolders
