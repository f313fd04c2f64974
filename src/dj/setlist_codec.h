#pragma once
// The setlist file: one JSON object with "version" 2, "id", "name", "roots",
// "items" and, when any root has one, "bookmarks". Reading forgives what it
// can: a key that is missing or of another type takes its default, so a file
// written by an older or careless writer still opens. Any thread.
#include "player/setlist.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A fresh setlist id: a UUID in upper-case hexadecimal with hyphens.
QString newSetlistID();
// The default root (the empty name) pointing at the library's tracks folder.
QMap<QString, QString> defaultSetlistRoots();

// The setlist in a file's bytes, its file set to fileURL; none when the bytes
// are not JSON, nest deeper than the JSON input limit or are not an object.
std::optional<TLVSetlist> setlistFromJSONData(const QByteArray& bytes, const QString& fileURL);
// The file's content; keys of an item are written only when they carry something.
nlohmann::json setlistJSONObject(const TLVSetlist& setlist);
// The bytes of a setlist file (keys sorted, two spaces per level, a final line
// break); none when a text is not UTF-8 or a number is not finite.
std::optional<QByteArray> setlistFileData(const TLVSetlist& setlist);

// One item; a key of another type gives its default, "energy" with a fraction 0.
TLVSetItem setItemFromJSONObject(const nlohmann::json& object);
nlohmann::json setItemJSONObject(const TLVSetItem& item);
