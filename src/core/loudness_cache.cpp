#include "core/loudness_cache.h"

#include "core/folders.h"
#include "core/json_lenient.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/package_cache.h"
#include "core/settings_mirrors.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

constexpr float kGateLUFS = -70.0f;  // absolute gate of BS.1770: nothing measurable
constexpr double kScanRate = 48000.0;
constexpr float kMinGain = 0.05f, kMaxGain = 8.0f;
const char* const kTrackExtensions[] = {"wav", "opus", "caf", "aif", "aiff", "flac"};

// The cache of measured loudness by package key, read from its file once.
// Written on the main thread, read from any thread.
std::mutex cacheMutex;
bool cacheLoaded = false;
std::map<QString, float> loudnessCache;

void loadCacheLocked() {
  if (cacheLoaded) return;
  cacheLoaded = true;
  QFile file(loudnessCacheFileURL());
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  const std::optional<json> document = parseLenientObject(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!document) return;
  // A member that is no finite loudness is left out; the others stay usable.
  for (const auto& [key, value] : document->items()) {
    const float lufs = value.is_number() ? value.get<float>() : NAN;
    if (std::isfinite(lufs))
      loudnessCache[QString::fromStdString(key)] = lufs;
    else
      talvenLog(TALVENLogLevel::warning, "Loudness-Cache: Eintrag verworfen: " + key);
  }
}

// The shortest decimal text that reads back as the same float, without exponent.
std::string shortestText(float value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

void storeMeasurement(const QString& path, float lufs) {
  // JSON has no NaN or infinity (they would be written as null); such a
  // measurement is not remembered.
  if (!std::isfinite(lufs)) return;
  std::lock_guard lock(cacheMutex);
  loadCacheLocked();
  loudnessCache[packageCacheKey(path)] = lufs;
  json file = json::object();
  for (const auto& [key, value] : loudnessCache) file[key.toStdString()] = shortestWidened(value);
  writeFileAtomically(loudnessCacheFileURL(), QByteArray::fromStdString(file.dump()));
}

TALVENScanTrack plainTrack(const QString& path) {
  TALVENScanTrack track;
  track.url = path.toStdString();
  return track;
}

// The folder's audio tracks to measure; none when its "tracks" folder cannot be listed.
std::optional<std::vector<TALVENScanTrack>> folderTracks(const QString& folder) {
  const QDir tracks(folder + QStringLiteral("/tracks"));
  if (!tracks.exists()) return std::nullopt;
  std::vector<TALVENScanTrack> kept;
  for (const QFileInfo& entry : tracks.entryInfoList(QDir::Files, QDir::Name)) {
    const QString extension = entry.suffix().toLower();
    if (std::any_of(std::begin(kTrackExtensions), std::end(kTrackExtensions),
                    [&](const char* known) { return extension == QLatin1String(known); }))
      kept.push_back(plainTrack(entry.absoluteFilePath()));
  }
  return kept;
}

void writeLoudnessText(const QString& folder, float lufs) {
  if (!std::isfinite(lufs)) return;  // "nan" would not read back as a loudness
  writeFileAtomically(folder + QStringLiteral("/loudness.txt"), QByteArray::fromStdString(shortestText(lufs)));
}

void ignoreProgress(double) {}

}  // namespace

QString loudnessCacheFileURL() { return talvenSupportFolder() + QStringLiteral("/loudness_cache.json"); }

std::optional<float> cachedLoudness(const QString& path) {
  std::lock_guard lock(cacheMutex);
  loadCacheLocked();
  const auto it = loudnessCache.find(packageCacheKey(path));
  if (it == loudnessCache.end()) return std::nullopt;
  return it->second;
}

void measurePlayerItemLoudness(const QString& path, std::function<void(float)> completion) {
  scanProjectLoudness({plainTrack(path)}, ignoreProgress,
                      [path, completion = std::move(completion)](float lufs) {
                        storeMeasurement(path, lufs);
                        if (completion) completion(lufs);
                      },
                      kScanRate);
}

void measureFolderLoudness(const QString& folder, std::function<void(float)> completion) {
  auto tracks = folderTracks(folder);
  if (!tracks || tracks->empty()) {
    if (completion) completion(kGateLUFS);
    return;
  }
  scanProjectLoudness(std::move(*tracks), ignoreProgress,
                      [folder, completion = std::move(completion)](float lufs) {
                        writeLoudnessText(folder, lufs);
                        if (completion) completion(lufs);
                      },
                      kScanRate);
}

void measureFolderLoudnessQuietly(const QString& folder) {
  auto tracks = folderTracks(folder);
  if (!tracks || tracks->empty()) return;
  scanProjectLoudness(std::move(*tracks), ignoreProgress,
                      [folder](float lufs) { writeLoudnessText(folder, lufs); }, kScanRate);
}

void measureEngineTracksLoudness(TALVENScanProgress progress, TALVENScanCompletion completion) {
  std::vector<TALVENScanTrack> tracks = engineLoadedScanTracks().value_or(std::vector<TALVENScanTrack>{});
  if (tracks.empty()) {
    if (completion) completion(kGateLUFS);
    return;
  }
  scanProjectLoudness(std::move(tracks), progress ? std::move(progress) : TALVENScanProgress(ignoreProgress),
                      std::move(completion), kScanRate);
}

std::optional<float> readLoudnessText(const QString& folder) {
  QFile file(folder + QStringLiteral("/loudness.txt"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const std::optional<double> value = parseSettingReal(file.readAll().trimmed().toStdString());
  if (!value) return std::nullopt;
  return static_cast<float>(*value);
}

float loudnessNormGain(float measured_lufs, float target_lufs) {
  if (!(measured_lufs > kGateLUFS)) return 1.0f;
  float gain = std::pow(10.0f, (target_lufs - measured_lufs) / 20.0f);
  gain = std::min(gain, kMaxGain);
  if (gain < kMinGain) gain = kMinGain;
  return gain;
}

void setPlayerLoudnessGain(float gain) {
  // A gain that is not a number would silence (or poison) every output sample.
  playerLoudnessGain.store(std::isnan(gain) ? 1.0f : std::max(std::min(gain, kMaxGain), kMinGain),
                           std::memory_order_relaxed);
}

void applyLoudnessTarget(float measured_lufs, float target_lufs) {
  setPlayerLoudnessGain(loudnessNormGain(measured_lufs, target_lufs));
}
