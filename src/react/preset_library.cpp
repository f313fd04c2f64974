/*
 * Loads step sequences from one JSON source and answers lookups by id. A reload picks the bytes,
 * parses them, decodes them into a map sorted by id and builds a fresh list from that map, which
 * then replaces the old one. Lookups search the list from the front and hand out copies, so a
 * result stays valid across a later reload.
 */
#include "react/preset_library.h"

#include "core/json_input.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/folders.h"
#include "platform/thread_checks.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

const std::array<TlvBuiltInPreset, 12> builtInPresetTable{{
    {"duck", "arrow.down.to.line"},
    {"rise", "arrow.up.to.line"},
    {"spin", "tornado"},
    {"scatter", "sparkles"},
    {"freeze", "snowflake"},
    {"swell", "waveform.path.ecg"},
    {"orbit", "circle.dashed"},
    {"drop", "arrow.down.circle"},
    {"pulse", "dot.radiowaves.left.and.right"},
    {"sweep", "arrow.left.and.right"},
    {"collapse", "arrow.down.right.and.arrow.up.left"},
    {"bloom", "arrow.up.left.and.arrow.down.right"},
}};

namespace {

constexpr std::string_view otherPresetIcon = "wand.and.stars";

// An empty file is not a failure: it gives an empty array, which the callers count as found.
std::optional<QByteArray> readWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

}  // namespace

std::optional<QString> presetOverridePath() {
  const QStringList folders = platformfolders::applicationSupportFolders();
  if (folders.isEmpty()) return std::nullopt;
  return folders.first() + QStringLiteral("/talven/presets.json");
}

TALVENPresetLibrary::TALVENPresetLibrary(QString resource) : resource_(std::move(resource)) { reload(); }

std::optional<QByteArray> TALVENPresetLibrary::readOverride() const {
  const std::optional<QString> path = presetOverridePath();
  if (!path || !QFileInfo::exists(*path)) return std::nullopt;
  talvenLog(TALVENLogLevel::info, "📚 Presets aus externem Override: " + path->toStdString());
  return readWholeFile(*path);
}

void TALVENPresetLibrary::reload() {
  TALVEN_ASSERT_MAIN_THREAD();
  std::optional<QByteArray> bytes = readOverride();
  // Also reached when the override exists but does not open. An override that opens and holds bad
  // JSON does not come here.
  if (!bytes) bytes = readWholeFile(resource_);
  if (!bytes) {
    talvenLog(TALVENLogLevel::error, "⚠️ presets.json nicht gefunden — Preset-Leiste bleibt leer");
    // A reload that finds no source drops the earlier presets instead of keeping them.
    presets_.clear();
    return;
  }
  // Text that is not JSON (or nests too deeply) holds no preset.
  const std::optional<nlohmann::json> document = parseJsonInput(std::string_view(bytes->constData(), bytes->size()));
  const std::map<std::string, ActionSequence> read =
      document ? decodeActionSequences(*document) : std::map<std::string, ActionSequence>{};

  std::vector<TlvPreset> presets;
  // The table sets the order here, not the map: "duck" comes first although "bloom" sorts before
  // it.
  for (const TlvBuiltInPreset& row : builtInPresetTable) {
    const auto it = read.find(std::string(row.id));
    if (it == read.end() || it->second.empty()) continue;
    // A string_view need not end in a null, so its length is passed along.
    const QString key = QStringLiteral("preset_") + QString::fromUtf8(row.id.data(), qsizetype(row.id.size()));
    presets.push_back({it->first, talvenLocalized(key).toStdString(), std::string(row.icon), it->second});
  }
  // std::map orders ids by their bytes, which for UTF-8 is code-point order.
  for (const auto& [id, seq] : read) {
    // Ids of the table were dealt with above; without this test they would be listed twice.
    const bool builtIn = std::ranges::any_of(builtInPresetTable, [&id](const TlvBuiltInPreset& row) { return row.id == id; });
    if (builtIn || seq.empty()) continue;
    presets.push_back({id, id, std::string(otherPresetIcon), seq});
  }
  presets_ = std::move(presets);
  talvenLog(TALVENLogLevel::info, "📚 " + std::to_string(presets_.size()) + " Presets geladen");
}

std::optional<TlvPreset> TALVENPresetLibrary::preset(std::string_view id) const {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto it = std::ranges::find_if(presets_, [id](const TlvPreset& p) { return p.id == id; });
  if (it == presets_.end()) return std::nullopt;
  return *it;
}
