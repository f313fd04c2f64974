/*
 * Loads a JSON object of features into a map once, answers lookups from the map, and writes the
 * whole map back on each save that has entries. A caller makes a key from the file first, looks it
 * up, and saves under that same key after analysing. The mutex guards both the map and the
 * rewriting of the file.
 */
#include "stems/feature_cache.h"

#include "core/folders.h"
#include "core/json_input.h"
#include "platform/atomic_file.h"
#include "stems/stem_features_json.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// An undecodable file, or one member that does not decode, gives an empty cache.
std::unordered_map<std::string, TLVStemFeatures> readCacheFile() {
  QFile file(TALVENFeatureCache::fileURL());
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const std::optional<nlohmann::json> document =
      parseJsonInput(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!document || !document->is_object()) return {};
  std::unordered_map<std::string, TLVStemFeatures> map;
  for (const auto& [key, value] : document->items()) {
    std::optional<TLVStemFeatures> features = decodeStemFeatures(value);
    if (!features) return {};
    map.emplace(key, *features);
  }
  return map;
}

}  // namespace

// The language builds a local static once, even when several threads arrive together, so the
// constructor reads the file without taking the mutex.
TALVENFeatureCache& TALVENFeatureCache::shared() {
  static TALVENFeatureCache cache;
  return cache;
}

TALVENFeatureCache::TALVENFeatureCache() : map_(readCacheFile()) {}

std::optional<std::string> TALVENFeatureCache::key(const std::string& path) {
  struct stat attributes {};
  if (::stat(path.c_str(), &attributes) != 0) return std::nullopt;
  // A file "/a.wav" of 1000 bytes changed at second 50 gets "/a.wav|1000|50"; once its size or
  // second changes, lookups miss the old record.
  return path + "|" + std::to_string(attributes.st_size) + "|" + std::to_string(attributes.st_mtim.tv_sec);
}

QString TALVENFeatureCache::fileURL() { return talvenSupportFolder() + QStringLiteral("/feature_cache.json"); }

std::optional<TLVStemFeatures> TALVENFeatureCache::lookup(const std::string& key) const {
  const std::lock_guard lock(mutex_);
  const auto found = map_.find(key);
  if (found == map_.end()) return std::nullopt;
  // Returns a copy made under the lock, so a later save on another thread cannot disturb it.
  return found->second;
}

void TALVENFeatureCache::save(const std::vector<std::pair<std::string, TLVStemFeatures>>& entries) {
  if (entries.empty()) return;
  // Held until the file is written; otherwise a slower thread could put an older map over a newer
  // one.
  const std::lock_guard lock(mutex_);
  for (const auto& [key, features] : entries) map_.insert_or_assign(key, features);
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  for (const auto& [key, features] : map_) document[key] = encodeStemFeatures(features);
  // A Linux path need not be valid UTF-8. The replace handler writes a substitute character where
  // the default one would throw.
  const std::string bytes = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  (void)writeFileAtomically(fileURL(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}
