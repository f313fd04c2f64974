/*
 * Keeps converted player items in the player cache, one folder per source and kind, and takes a
 * folder as finished once it holds manifest.json. Imports go through importToPlayerCache: it
 * returns a finished entry, waits if this process is already building the same key, or else runs
 * the kind's builder and deletes what a failed one left. The builders turn the source into a scene
 * and hand it to SceneProject. The sets of running builds are shared between threads, one set and
 * lock per kind. The remaining functions read an entry's JSON files, edit the list of flat items
 * and estimate lift sizes.
 */
#include "player/player_import_cache.h"

#include "core/folders.h"
#include "core/json_input.h"
#include "core/log.h"
#include "core/player_cache_size.h"
#include "core/user_defaults.h"
#include "formats/adm/adm_bwf_reader.h"
#include "player/scene_project.h"
#include "player/video_audio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Also the delay with which a waiting request notices a cancel, since the flag is read once per
// round.
constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr size_t kSideFileLimit = 1 << 20;  // far above what the writer puts in one

// The keys whose build of one kind runs in this process. The lock guards the
// set only, never file work or the waits.
struct InProgress {
  std::mutex lock;
  std::set<QString> keys;
};

// The kind's numeric value is the index, so a kind with the value 4 or more needs a larger array.
// Separate sets let the same source be built for two kinds at once.
InProgress& inProgress(PlayerCacheKind kind) {
  static std::array<InProgress, 4> sets;
  return sets[static_cast<size_t>(kind)];
}

// Takes the key out of its set when the build ends, however it ends (an
// exception included), so that no later request waits for a build that no
// longer runs.
struct BuildMark {
  InProgress& set;
  // Only a reference: the string must be declared before the mark, so that it is still alive when
  // the destructor erases it.
  const QString& key;
  ~BuildMark() {
    std::lock_guard hold(set.lock);
    set.keys.erase(key);
  }
};

bool isBuilding(InProgress& set, const QString& key) {
  std::lock_guard hold(set.lock);
  return set.keys.contains(key);
}

QString manifestOf(const QString& entry) { return entry + QStringLiteral("/manifest.json"); }
bool manifestPresent(const QString& entry) { return QFileInfo(manifestOf(entry)).isFile(); }

// Polls until the other build of the key ends; the entry when it left one.
std::optional<QString> waitForBuild(InProgress& set, const QString& key, const QString& entry,
                                    const TALVENCacheWait& wait) {
  talvenLog(TALVENLogLevel::debug, "PlayerCache: wartet auf " + entry.toStdString());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait.timeout_s);
  for (;;) {
    std::this_thread::sleep_for(kPollInterval);
    if (manifestPresent(entry)) return entry;
    // The build may have finished between the two checks, writing its manifest and then dropping
    // its key, so the manifest is looked at once more before the build counts as failed.
    if (!isBuilding(set, key)) return manifestPresent(entry) ? std::optional(entry) : std::nullopt;
    // A cancel or the timeout ends only this wait; the other build runs on and can still leave its
    // entry.
    if ((wait.cancel && wait.cancel->load()) || std::chrono::steady_clock::now() >= deadline) {
      talvenLog(TALVENLogLevel::warning, "PlayerCache: Warten beendet: " + entry.toStdString());
      return std::nullopt;
    }
  }
}

// Cuts the last suffix only: "mix.v2.wav" gives "mix.v2".
std::string titleOf(const QString& source) { return QFileInfo(source).completeBaseName().toStdString(); }

// Writes the scene into the entry; the folder is made first (a failure shows in the write).
bool writeScene(const std::optional<TALVENNeutralScene>& scene, const QString& source, const QString& entry,
                const PlayerCacheProgress& progress) {
  if (!scene) return false;
  QDir().mkpath(entry);
  return SceneProject::write(*scene, entry.toStdString(), titleOf(source), progress);
}

std::optional<nlohmann::json> readSideFile(const QString& path) {
  QFile file(path);
  // The size is checked before anything is read, so an oversized file never reaches memory;
  // exactly 1048576 bytes still pass.
  if (!file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(kSideFileLimit)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  // readAll returns whatever it got even when reading failed, so the error state has to be asked
  // for separately.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  auto document = parseJsonInput(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!document || !document->is_object()) return std::nullopt;
  return document;
}

// A missing key, a fraction, a negative number or one above INT64_MAX counts as 0. The unsigned
// case is tested first because converting such a large value to int64_t would turn it negative: 12
// stays 12, -5 becomes 0, and so does 9223372036854775808.
int64_t countIn(const nlohmann::json& info, const char* key) {
  const auto found = info.find(key);
  if (found == info.end() || !found->is_number_integer()) return 0;
  if (found->is_number_unsigned())
    return found->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX) ? found->get<int64_t>() : 0;
  return std::max<int64_t>(found->get<int64_t>(), 0);
}

}  // namespace

// The prefix keeps the entries of one source apart by kind. Changing one makes the entries already
// on disk unfindable.
QString playerCachePrefix(PlayerCacheKind kind) {
  switch (kind) {
    case PlayerCacheKind::adm: return QStringLiteral("adm_");
    case PlayerCacheKind::multichannel: return QStringLiteral("mc_");
    case PlayerCacheKind::video: return QStringLiteral("vid_");
    case PlayerCacheKind::lift: return QStringLiteral("lift_");
  }
  return {};
}

QString playerCacheEntryFolder(const QString& source, const QString& prefix) {
  return playerCacheRoot() + QLatin1Char('/') + prefix + packageCacheKey(source);
}

bool playerCacheEntryExists(const QString& source, const QString& prefix) {
  return manifestPresent(playerCacheEntryFolder(source, prefix));
}

bool isADMInPlayerCache(const QString& source) {
  return playerCacheEntryExists(source, playerCachePrefix(PlayerCacheKind::adm));
}
bool isMCInPlayerCache(const QString& source) {
  return playerCacheEntryExists(source, playerCachePrefix(PlayerCacheKind::multichannel));
}
bool isVideoInPlayerCache(const QString& source) {
  return playerCacheEntryExists(source, playerCachePrefix(PlayerCacheKind::video));
}
bool isLiftInPlayerCache(const QString& source) {
  return playerCacheEntryExists(source, playerCachePrefix(PlayerCacheKind::lift));
}

// Runs the build on the calling thread. A request that waits for another build gets no progress
// reports, as its callback is not passed on.
std::optional<QString> importToPlayerCache(PlayerCacheKind kind, const QString& source, const PlayerCacheBuild& build,
                                           const PlayerCacheProgress& progress, const TALVENCacheWait& wait) {
  const QString key = packageCacheKey(source);
  const QString entry = playerCacheRoot() + QLatin1Char('/') + playerCachePrefix(kind) + key;
  if (manifestPresent(entry)) return entry;

  InProgress& set = inProgress(kind);
  {
    // Looking up and inserting the key under one lock lets only one of two simultaneous requests
    // become the builder.
    std::unique_lock hold(set.lock);
    if (set.keys.contains(key)) {
      // waitForBuild takes this same lock in isBuilding, and a std::mutex must not be locked twice
      // by one thread.
      hold.unlock();
      return waitForBuild(set, key, entry, wait);
    }
    set.keys.insert(key);
  }

  const BuildMark mark{set, key};
  if (build(source, entry, progress)) return entry;
  // The mark still holds the key here, so requests for it keep waiting until the remains are gone.
  removeFileItem(entry);  // a half-built entry must not be taken up by the next request
  return std::nullopt;
}

bool buildADMEntry(const QString& source, const QString& entry, const PlayerCacheProgress& progress) {
  return writeScene(readADMBWF(source.toStdString()), source, entry, progress);
}

bool buildMultichannelEntry(const QString& source, const QString& entry, const PlayerCacheProgress& progress) {
  return writeScene(makeBedScene(source.toStdString()), source, entry, progress);
}

// Extracts the sound into the entry folder and builds the scene from that file. The movie is
// passed on as the source, so the title comes from its name and not from "_extracted". An early
// return may leave the file behind; importToPlayerCache then removes it with the whole entry.
bool buildVideoEntry(const QString& movie, const QString& entry, const PlayerCacheProgress& progress) {
  QDir().mkpath(entry);
  const QString extracted = entry + QStringLiteral("/_extracted.wav");
  if (!extractVideoAudio(movie.toStdString(), extracted.toStdString())) return false;
  if (!writeScene(makeBedScene(extracted.toStdString()), movie, entry, progress)) return false;
  QFile::remove(extracted);
  return true;
}

bool buildLiftEntry(const QString& source, const QString& entry, const PlayerCacheProgress& progress) {
  const QString stems = entry + QStringLiteral("/_stems");
  QDir().mkpath(stems);
  // The hook is copied once, so the check and the call below use the same function.
  const PlayerLiftScene lift = playerLiftSceneHook;
  if (!lift) return false;
  if (!writeScene(lift(source.toStdString(), stems.toStdString(), titleOf(source)), source, entry, progress))
    return false;
  removeFileItem(stems);
  return true;
}

std::optional<QString> importADMToPlayerCache(const QString& source, const PlayerCacheProgress& progress,
                                              const TALVENCacheWait& wait) {
  return importToPlayerCache(PlayerCacheKind::adm, source, buildADMEntry, progress, wait);
}

std::optional<QString> importMultichannelToPlayerCache(const QString& source, const PlayerCacheProgress& progress,
                                                       const TALVENCacheWait& wait) {
  return importToPlayerCache(PlayerCacheKind::multichannel, source, buildMultichannelEntry, progress, wait);
}

std::optional<QString> importVideoToPlayerCache(const QString& movie, const PlayerCacheProgress& progress,
                                                const TALVENCacheWait& wait) {
  return importToPlayerCache(PlayerCacheKind::video, movie, buildVideoEntry, progress, wait);
}

std::optional<QString> liftStereoToPlayerCache(const QString& source, const PlayerCacheProgress& progress,
                                               const TALVENCacheWait& wait) {
  return importToPlayerCache(PlayerCacheKind::lift, source, buildLiftEntry, progress, wait);
}

void removeLiftFromPlayerCache(const QString& source) {
  removeFileItem(playerCacheEntryFolder(source, playerCachePrefix(PlayerCacheKind::lift)));
}

// Rewrites the whole list, keeping its order. With a, b, a stored, clearing a first reduces the
// list to a, b and then stores b.
void setPlayerItemFlat(const QString& itemPath, bool flat) {
  const QString key = QStringLiteral("talven_player_flat");
  QStringList paths;
  for (const QString& path : userDefaultTextList(key).value_or(QStringList{}))
    if (!paths.contains(path)) paths << path;  // one entry per path, as a set holds it
  if (flat && !paths.contains(itemPath)) paths << itemPath;
  if (!flat) paths.removeAll(itemPath);
  setUserDefaultTextList(key, paths);
}

// None only when the file cannot be read as a JSON object; a single missing or unusable count
// becomes 0.
std::optional<TALVENPlayerInfo> readPlayerInfo(const QString& entry) {
  const auto info = readSideFile(entry + QStringLiteral("/playerinfo.json"));
  if (!info) return std::nullopt;
  return TALVENPlayerInfo{countIn(*info, "objects"), countIn(*info, "beds"), countIn(*info, "moving")};
}

std::optional<QString> readCacheGenerator(const QString& entry) {
  const auto manifest = readSideFile(manifestOf(entry));
  if (!manifest) return std::nullopt;
  const auto generator = manifest->find("generator");
  if (generator == manifest->end() || !generator->is_string()) return std::nullopt;
  return QString::fromStdString(generator->get<std::string>());
}

QString liftSizeEstimateText(double seconds) {
  constexpr double kBytesPerSecond = 48000.0 * 4 * 5;  // five float mono stems at 48 kHz
  // 240 seconds give 240 × 960000 = 230400000 bytes. A negative or non-finite length gives 0, and
  // the upper bound keeps the value within the range of llround's result.
  const double bytes = std::isfinite(seconds) ? std::clamp(seconds * kBytesPerSecond, 0.0, 9e18) : 0.0;
  return playerCacheSizeText(std::llround(bytes));
}
