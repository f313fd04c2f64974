// The maps folder and the loading of every map file in it.
#include "core/folders.h"
#include "core/json_lenient.h"
#include "dj/midi_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {
// The ready-made maps, built into the program from resources/midi.
constexpr const char* kBundledMaps = ":/midi";
}  // namespace

QString TALVENMIDI::mapsFolder() {
  const QString folder = talvenSupportFolder() + QStringLiteral("/midi");
  QDir().mkpath(folder);
  return folder;
}

std::optional<TLVMidiMap> TALVENMIDI::loadMap(std::string_view bytes, const std::string& baseName) {
  const std::optional<nlohmann::json> document = parseLenientObject(bytes);
  if (!document) return std::nullopt;
  TLVMidiMap map;
  map.id = lenientText(*document, "id").value_or(baseName);
  map.device = lenientText(*document, "device").value_or(baseName);
  map.match = lenientText(*document, "match").value_or("");
  if (const nlohmann::json* rows = lenientArray(*document, "rows")) {
    // One element that is not an object leaves the whole map without rows.
    if (std::all_of(rows->begin(), rows->end(), [](const nlohmann::json& row) { return row.is_object(); }))
      for (const nlohmann::json& row : *rows) map.rows.push_back(TLVMidiRow::decode(row));
  }
  return map;
}

void TALVENMIDI::loadMaps() {
  const QString folder = mapsFolder();
  // A ready-made map comes back when its file is gone; a file of the user's is never replaced.
  const QDir bundled(QString::fromLatin1(kBundledMaps));
  for (const QString& name : bundled.entryList({QStringLiteral("*.json")}, QDir::Files)) {
    const QString target = folder + QLatin1Char('/') + name;
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) continue;
    // Resource files are read-only; the copy is the user's to edit.
    if (QFile::copy(bundled.filePath(name), target))
      QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
  }

  MidiMaps maps;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo& entry : entries) {
    if (entry.suffix().toLower() != QLatin1String("json")) continue;
    QFile file(entry.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    if (std::optional<TLVMidiMap> map =
            loadMap(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                    entry.completeBaseName().toStdString()))
      maps.push_back(std::move(*map));
  }
  setMaps(std::move(maps));
}
