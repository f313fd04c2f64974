#pragma once
// Bookmarks of files and folders the user picked outside the system's own
// folders. Linux has no sandbox and no scoped access: a bookmark is the Base64
// of the absolute path, made only for something that exists and resolved only
// while it still does. Any thread.
#include <QString>
#include <optional>

// The bookmark of path, or none (with the reason in *error when given).
std::optional<QString> makeBookmark(const QString& path, QString* error = nullptr);
// The path a bookmark names, or none when the text is not Base64 or nothing is there any more.
std::optional<QString> resolveBookmark(const QString& base64);
