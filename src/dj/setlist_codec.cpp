/*
 * Converts setlists to JSON bytes and back. Reading yields nothing unless the bytes parse to an
 * object; below that level a missing or mistyped field falls back to a default instead of
 * rejecting the file. Cues and items are taken whole or not at all. Writing leaves out most item
 * fields that hold their default, which the reader then supplies again, so the defaults on both
 * sides must stay in step.
 */
#include "dj/setlist_codec.h"

#include "core/json_input.h"
#include "core/package_project_form.h"

#include <QFileInfo>
#include <QUuid>
#include <cmath>
#include <limits>

using json = nlohmann::json;

namespace {

// The value must be a string, since get throws on another type; the callers check is_string first.
QString text(const json& value) { return QString::fromStdString(value.get<std::string>()); }

QString stringAt(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? text(*found) : QString();
}

// Integers count as numbers too, so a tempo written as 128 reads as 128.0.
double numberAt(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

// An integer, or a number without fraction that fits; anything else is 0.
qint64 integerAt(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return 0;
  // The library's is_number_integer is also true for unsigned values, hence the second test; those
  // need the range check below.
  if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<qint64>();
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    // A value above the signed maximum becomes 0 instead of wrapping to a negative number.
    return value <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? static_cast<qint64>(value) : 0;
  }
  if (found->is_number_float()) {
    const double value = found->get<double>();
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // The upper bound is exclusive because 2^63 itself does not fit, while -2^63 does. So 3.0
    // gives 3, and 3.5, infinity and NaN give 0.
    if (std::trunc(value) == value && value >= -limit && value < limit) return static_cast<qint64>(value);
  }
  return 0;
}

// An object whose values are all strings; none when anything else is there.
std::optional<QMap<QString, QString>> stringMap(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_object()) return std::nullopt;
  QMap<QString, QString> map;
  for (const auto& [name, value] : found->items()) {
    if (!value.is_string()) return std::nullopt;
    map.insert(QString::fromStdString(name), text(value));
  }
  return map;
}

json stringObject(const QMap<QString, QString>& map) {
  // Starting from an explicit object makes an empty map come out as {} and not as null.
  json object = json::object();
  for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
    object[entry.key().toStdString()] = entry.value().toStdString();
  return object;
}

}  // namespace

QString newSetlistID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QMap<QString, QString> defaultSetlistRoots() { return {{QString(), QStringLiteral("library")}}; }

TLVSetItem setItemFromJSONObject(const json& object) {
  TLVSetItem item;
  item.ref = stringAt(object, "ref");
  item.title = stringAt(object, "title");
  item.artist = stringAt(object, "artist");
  item.key = stringAt(object, "key");
  item.bm = stringAt(object, "bm");
  item.dur = numberAt(object, "dur");
  item.bpm = numberAt(object, "bpm");
  item.downbeat = numberAt(object, "downbeat");
  item.gainDB = numberAt(object, "gain_db");
  item.energy = integerAt(object, "energy");
  if (const auto cues = object.find("cues"); cues != object.end() && cues->is_array()) {
    // Cues are gathered in a local list so that one bad entry leaves none behind: [1.5, "x"] gives
    // no cues. The early return skips nothing else only because cues are read last; a field read
    // after this block would be lost with them.
    QList<double> read;
    for (const json& cue : *cues) {
      if (!cue.is_number()) return item;  // cues stay empty
      read << cue.get<double>();
    }
    item.cues = read;
  }
  return item;
}

// The ref is written even when empty; other fields only when they differ from what the reader
// assumes for a missing key. Negative durations, tempos, downbeats and energies are left out as
// well and so read back as 0.
json setItemJSONObject(const TLVSetItem& item) {
  json object = {{"ref", item.ref.toStdString()}};
  const auto textKey = [&](const char* key, const QString& value) {
    if (!value.isEmpty()) object[key] = value.toStdString();
  };
  textKey("title", item.title);
  textKey("artist", item.artist);
  textKey("key", item.key);
  textKey("bm", item.bm);
  if (item.dur > 0) object["dur"] = item.dur;
  if (item.bpm > 0) object["bpm"] = item.bpm;
  if (item.downbeat > 0) object["downbeat"] = item.downbeat;
  // Gain may be negative, so it is compared with 0 for inequality: -3.5 is written.
  if (item.gainDB != 0) object["gain_db"] = item.gainDB;
  if (!item.cues.isEmpty()) object["cues"] = std::vector<double>(item.cues.cbegin(), item.cues.cend());
  if (item.energy > 0) object["energy"] = item.energy;
  return object;
}

std::optional<TLVSetlist> setlistFromJSONData(const QByteArray& bytes, const QString& fileURL) {
  const std::optional<json> document = parseJsonInput(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!document || !document->is_object()) return std::nullopt;
  const json& top = *document;
  TLVSetlist setlist;
  const auto id = top.find("id");
  // A file without a string id gets a fresh random one each time it is read.
  setlist.id = id != top.end() && id->is_string() ? text(*id) : newSetlistID();
  const auto name = top.find("name");
  // Only the last suffix is dropped, so "warm.up.json" gives the name "warm.up".
  setlist.name = name != top.end() && name->is_string() ? text(*name) : QFileInfo(fileURL).completeBaseName();
  // The order of the root steps matters: first the map or its default, then a top-level "root",
  // which replaces the default entry even when the map has one, and last the fallback for a map
  // without that entry.
  setlist.roots = stringMap(top, "roots").value_or(defaultSetlistRoots());
  setlist.books = stringMap(top, "bookmarks").value_or(QMap<QString, QString>());
  // An older file names only the default root.
  if (const auto root = top.find("root"); root != top.end() && root->is_string())
    setlist.roots.insert(QString(), text(*root));
  if (const auto items = top.find("items"); items != top.end() && items->is_array()) {
    // One entry that is not an object discards the whole list: the setlist is still returned, but
    // with no items.
    QList<TLVSetItem> read;
    bool allObjects = true;
    for (const json& item : *items) {
      if (!item.is_object()) {
        allObjects = false;
        break;
      }
      read << setItemFromJSONObject(item);
    }
    if (allObjects) setlist.items = read;
  }
  // An empty or partial "roots" object is a valid map and does not trigger the default above, so
  // the default root is added here.
  if (!setlist.roots.contains(QString())) setlist.roots.insert(QString(), QStringLiteral("library"));
  setlist.file = fileURL;
  return setlist;
}

// The file path is not written, because the reader sets it from its argument. A default root that
// was read from "root" is written inside "roots".
json setlistJSONObject(const TLVSetlist& setlist) {
  json items = json::array();
  for (const TLVSetItem& item : setlist.items) items.push_back(setItemJSONObject(item));
  json object = {{"version", 2},
                 {"id", setlist.id.toStdString()},
                 {"name", setlist.name.toStdString()},
                 {"roots", stringObject(setlist.roots)},
                 {"items", std::move(items)}};
  if (!setlist.books.isEmpty()) object["bookmarks"] = stringObject(setlist.books);
  return object;
}

// Gives nothing when the serializer yields no text, so a caller can tell failure from content;
// otherwise the text ends with a newline.
std::optional<QByteArray> setlistFileData(const TLVSetlist& setlist) {
  const std::optional<std::string> text = talvenProjectJsonText(setlistJSONObject(setlist));
  if (!text) return std::nullopt;
  return QByteArray::fromStdString(*text + "\n");
}
