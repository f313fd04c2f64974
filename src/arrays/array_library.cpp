// The library of custom arrays: one JSON file per array in the library folder,
// named by the array's id. An id read from a file becomes a file name again
// when the array is saved or deleted, so a file only keeps its own id when that
// id could have come from makeId and names the file itself; every write and
// removal goes to a regular file directly inside the library.
#include "arrays/mic_array.h"

#include "core/folders.h"
#include "core/json_lenient.h"
#include "core/log.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

// Counted in Unicode code points, not in bytes or UTF-16 units.
constexpr int kMaxIdLength = 40;
const QString kFileSuffix = QStringLiteral(".json");

void libraryLogLine(TALVENLogLevel level, const QString& text) {
  talvenLog(level, "TALVENArray: " + text.toStdString());
}

// makeId's alphabet: letters and numbers in the Unicode sense, and "_".
bool inIdAlphabet(char32_t c) { return c == U'_' || QChar::isLetterOrNumber(c); }

// The id a file may keep: makeId's alphabet, at most 40 characters, its own stem.
bool usableFileId(const QString& id, const QString& stem) {
  // Code points keep a character outside the 16-bit range whole, so it counts once and is tested
  // as one letter.
  const QList<uint> points = id.toUcs4();
  if (points.isEmpty() || points.size() > kMaxIdLength || id != stem) return false;
  return std::all_of(points.begin(), points.end(), [](uint c) { return inIdAlphabet(char32_t(c)); });
}

// <library>/<id>.json when that is an entry directly inside the library which
// is a regular file (not a link, not a folder) or nothing yet; none otherwise.
std::optional<QString> libraryFile(const std::string& id) {
  const QString stem = QString::fromStdString(id);
  // A slash would make the path lead into another folder, and a null character cannot be part of a
  // file name. Dots need no test: the id ".." only yields the name "...json".
  if (stem.isEmpty() || stem.contains(QLatin1Char('/')) || stem.contains(QChar(0))) return std::nullopt;
  const QString path = TALVENMicArray::libraryFolder() + QLatin1Char('/') + stem + kFileSuffix;
  const QFileInfo entry(path);
  // exists() follows links and is false for a link whose target is gone, so links are asked for
  // separately.
  if (entry.isSymLink() || (entry.exists() && !entry.isFile())) return std::nullopt;
  return path;
}

// Wider than libraryFile: a folder or a link of that name counts too. Such an entry cannot be
// saved to, so makeId has to pass over its name.
bool anyEntryFor(const std::string& id) {
  const QString stem = QString::fromStdString(id);
  if (stem.isEmpty() || stem.contains(QLatin1Char('/'))) return false;
  const QFileInfo entry(TALVENMicArray::libraryFolder() + QLatin1Char('/') + stem + kFileSuffix);
  return entry.exists() || entry.isSymLink();
}

// A whole number that fits an int; none for anything else.
std::optional<int> intValue(const nlohmann::json& object, std::string_view key) {
  const std::optional<int64_t> value = typedWhole(object, key);
  // Checked before narrowing: 3000000000 is a whole number but does not fit a 32-bit int, so it
  // gives none instead of a wrapped value.
  if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
  return int(*value);
}

bool allFinite(const TALVENMicArray& array, const std::vector<TALVENCapsule>& capsules) {
  if (!std::isfinite(array.radiusMM)) return false;
  return std::all_of(capsules.begin(), capsules.end(),
                     [](const TALVENCapsule& c) { return std::isfinite(c.az) && std::isfinite(c.el); });
}

}  // namespace

QString TALVENMicArray::libraryFolder() {
  const QString folder = talvenSupportFolder() + QStringLiteral("/Arrays");
  // Runs on every call and changes nothing if the folder is already there, so listing and saving
  // need no set-up step first.
  QDir().mkpath(folder);
  return folder;
}

// Reads one array file. Unreadable JSON, an absent or empty capsule list or a capsule that is not
// an object rejects the whole file; other fields that are missing or of the wrong type fall back
// to defaults.
std::optional<TALVENMicArray> TALVENMicArray::load(const QString& path) {
  const QFileInfo info(path);
  const QString stem = info.completeBaseName();
  const auto reject = [&]() -> std::optional<TALVENMicArray> {
    libraryLogLine(TALVENLogLevel::error, QStringLiteral("JSON unlesbar oder ohne Kapseln: ") + info.fileName());
    return std::nullopt;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return reject();
  const QByteArray bytes = file.readAll();
  const std::optional<nlohmann::json> object = parseLenientObject(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!object) return reject();
  const nlohmann::json* list = lenientArray(*object, "capsules");
  if (list == nullptr || list->empty()) return reject();

  TALVENMicArray array;
  for (const nlohmann::json& element : *list) {
    if (!element.is_object()) return reject();
    // A missing angle becomes 0 instead of dropping the capsule, since dropping one would shift
    // the channels of all capsules after it.
    array.capsules.push_back({typedDouble(element, "az").value_or(0), typedDouble(element, "el").value_or(0)});
  }
  const std::optional<std::string> fileId = lenientText(*object, "id");
  // Either way the id equals the file's stem. A copy named b.json that still holds the id "a"
  // loads as "b", so saving it does not write over a.json.
  array.id = fileId && usableFileId(QString::fromStdString(*fileId), stem) ? *fileId : stem.toStdString();
  array.name = lenientText(*object, "name").value_or(stem.toStdString());
  array.vendor = lenientText(*object, "vendor").value_or("");
  // The count comes from the capsules themselves, so the two cannot disagree, whatever else the
  // file says.
  array.channels = int(array.capsules.size());
  array.radiusMM = typedDouble(*object, "radiusMM").value_or(0);
  array.order = intValue(*object, "order").value_or(0);
  array.geometry = "exact";
  return array;
}

std::vector<TALVENMicArray> TALVENMicArray::customArrays() {
  std::vector<TALVENMicArray> arrays;
  const QFileInfoList entries = QDir(libraryFolder()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
  for (const QFileInfo& entry : entries) {
    if (entry.suffix().toLower() != QLatin1String("json")) continue;
    // A file that load rejects is logged there and left out; the others are still listed.
    if (std::optional<TALVENMicArray> array = load(entry.filePath())) arrays.push_back(std::move(*array));
  }
  return arrays;
}

// Custom arrays come first, and a built-in one is left out when a custom array has its id. This is
// how a saved version takes the place of a built-in array, and why detect meets custom arrays
// first.
std::vector<TALVENMicArray> TALVENMicArray::all() {
  std::vector<TALVENMicArray> arrays = customArrays();
  // Noted before the loop appends to the same vector, so each built-in array is compared with the
  // custom ones only.
  const size_t custom = arrays.size();
  for (const TALVENMicArray& builtIn : builtIns()) {
    const auto replaced = std::any_of(arrays.begin(), arrays.begin() + std::ptrdiff_t(custom),
                                      [&](const TALVENMicArray& a) { return a.id == builtIn.id; });
    if (!replaced) arrays.push_back(builtIn);
  }
  return arrays;
}

// Decided by the library, not by the list of built-in arrays: an id without a usable file counts
// as built in, even an unknown one. A built-in array with a saved version counts as custom and can
// be deleted.
bool TALVENMicArray::isBuiltIn(const std::string& id) {
  const std::optional<QString> file = libraryFile(id);
  return !file || !QFileInfo::exists(*file);
}

bool TALVENMicArray::isIdTaken(const std::string& id) {
  if (anyEntryFor(id)) return true;
  const std::vector<TALVENMicArray>& arrays = builtIns();
  return std::any_of(arrays.begin(), arrays.end(), [&](const TALVENMicArray& a) { return a.id == id; });
}

// Turns a name into an unused id: "Ring (8 ch)" becomes "ring_8_ch", or "ring_8_ch_2" if that is
// taken. The id is not reserved; it counts as taken only once a file of that name exists.
std::string TALVENMicArray::makeId(const QString& text) {
  QList<uint> kept;
  for (const uint c : text.toLower().replace(QLatin1Char(' '), QLatin1Char('_')).toUcs4())
    if (inIdAlphabet(char32_t(c))) kept.push_back(c);
  // Cut before any number is added, so a numbered id can be longer than 40 characters: 40 plus
  // "_2" makes 42.
  if (kept.size() > kMaxIdLength) kept.resize(kMaxIdLength);
  const std::string base =
      kept.isEmpty() ? std::string("array")
                     : QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size()).toStdString();
  if (!isIdTaken(base)) return base;
  for (int n = 2;; ++n) {
    std::string candidate = base + "_" + std::to_string(n);
    if (!isIdTaken(candidate)) return candidate;
  }
}

bool TALVENMicArray::save(const TALVENMicArray& array) {
  TALVENMicArray written = array;
  // Stores the directions the array works with, so an array without a capsule list of its own can
  // be saved if capsuleDirections supplies them.
  written.capsules = array.capsuleDirections();
  if (written.capsules.empty()) {
    libraryLogLine(TALVENLogLevel::error, QStringLiteral("Speichern abgelehnt, keine Kapseln"));
    return false;
  }
  written.channels = int(written.capsules.size());
  written.geometry = "exact";
  // The file name comes from the id alone, so saving under an existing custom id replaces that
  // file.
  const std::optional<QString> path = libraryFile(array.id);
  if (!path) {
    libraryLogLine(TALVENLogLevel::error,
                   QStringLiteral("Schreiben fehlgeschlagen: Id ist kein Dateiname der Bibliothek: ") +
                       QString::fromStdString(array.id));
    return false;
  }
  return writeFile(written, *path);
}

bool TALVENMicArray::writeFile(const TALVENMicArray& array, const QString& path) {
  const std::vector<TALVENCapsule> directions = array.capsuleDirections();
  // JSON holds no infinities: such an array cannot be written.
  if (!allFinite(array, directions)) return false;
  nlohmann::json list = nlohmann::json::array();
  for (const TALVENCapsule& c : directions) list.push_back({{"az", c.az}, {"el", c.el}});
  // Channel count, geometry, hints and note are not stored. load takes the count from the capsules
  // and sets the geometry to "exact", so hints and note do not survive saving and loading.
  const nlohmann::json file = {{"capsules", list},      {"id", array.id},         {"name", array.name},
                               {"order", array.order},  {"radiusMM", array.radiusMM}, {"vendor", array.vendor}};
  std::string text;
  try {
    text = file.dump(2) + "\n";  // nlohmann::json keeps its keys sorted
  } catch (const nlohmann::json::exception&) {
    return false;  // a text that is not UTF-8
  }
  QString error;
  if (!writeFileAtomically(path, QByteArray::fromStdString(text), &error)) {
    libraryLogLine(TALVENLogLevel::error, QStringLiteral("Schreiben fehlgeschlagen: ") + error);
    return false;
  }
  libraryLogLine(TALVENLogLevel::info, QStringLiteral("Vorlage geschrieben: ") + QFileInfo(path).fileName());
  return true;
}

bool TALVENMicArray::deleteArray(const std::string& id) {
  // Also ensures that libraryFile gives a path for this id, which the next line dereferences
  // without a test of its own.
  if (isBuiltIn(id)) return false;
  QFile file(*libraryFile(id));
  // If the file stood in for a built-in array, that array is back the next time all() is called.
  if (!file.remove()) {
    libraryLogLine(TALVENLogLevel::error, QStringLiteral("Loeschen fehlgeschlagen: ") + file.errorString());
    return false;
  }
  libraryLogLine(TALVENLogLevel::info, QStringLiteral("eigenes Array geloescht: ") + QString::fromStdString(id));
  return true;
}

// Chooses an array in falling order of certainty: a hint found in the device name with the right
// channel count, then the first exact array of that count, then any of that count, and at last a
// generic one. A device whose name fits a 4-channel array but which delivers 8 channels therefore
// still gets an 8-channel array if there is one.
TALVENMicArray TALVENMicArray::detect(const QString& deviceName, int channelCount) {
  // Only the device name is lowered, so a hint has to be written in lower case to match.
  const std::string lowered = deviceName.toLower().toStdString();
  const std::vector<TALVENMicArray> arrays = all();
  for (const TALVENMicArray& array : arrays)
    for (const std::string& hint : array.hints)
      if (lowered.find(hint) != std::string::npos) {
        if (array.channels == channelCount) return array;
        break;  // this array's name, another count: the next array
      }
  // Exact geometries are tried in a pass of their own, so an estimated array earlier in the list
  // does not win over them.
  for (const TALVENMicArray& array : arrays)
    if (array.channels == channelCount && array.geometry == "exact") return array;
  for (const TALVENMicArray& array : arrays)
    if (array.channels == channelCount) return array;
  // For 6 channels the id is "generic_6". The capsule list stays empty, and the name and the note
  // are text keys.
  return {"generic_" + std::to_string(channelCount), "arr_generic_name", "", channelCount, {}, 0, 0, "estimated", {},
          "arr_note_generic"};
}
