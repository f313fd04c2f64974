#pragma once
// The player import cache: ADM files, multichannel files, the audio of
// multichannel movies and stereo files lifted to 3D, each turned once into a
// scene project in the player cache folder (playerCacheRoot()) and played from
// there ever after. An entry is named by its kind's prefix and the source's
// packageCacheKey, so a file changed on disk gets a new entry; it is present
// exactly when its "manifest.json" is a file, which the writer puts last.
//
// For one kind and one source at most one build runs in the process; a second
// request waits for it (polling every 0.1 s, within its TALVENCacheWait).
// The imports block for the whole build or wait: background queues only.
// Presence tests, side-file readers and removals may run on any thread;
// setPlayerItemFlat on the main thread (the user defaults live there).
#include "core/neutral_scene.h"
#include "core/package_cache.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The four kinds of scene-project entries.
enum class PlayerCacheKind { adm, multichannel, video, lift };
// "adm_", "mc_", "vid_", "lift_".
QString playerCachePrefix(PlayerCacheKind kind);

// The entry folder of a source for a name prefix, whether or not it exists.
QString playerCacheEntryFolder(const QString& source, const QString& prefix);
// Whether that folder holds its "manifest.json"; nothing else is examined.
bool playerCacheEntryExists(const QString& source, const QString& prefix);
bool isADMInPlayerCache(const QString& source);
bool isMCInPlayerCache(const QString& source);
bool isVideoInPlayerCache(const QString& source);
bool isLiftInPlayerCache(const QString& source);

using PlayerCacheProgress = std::function<void(double fraction)>;

// The entry folder when it was present, when its build succeeded or when
// another thread's build of it left it present; none when the build failed
// (its folder is then removed) or the wait ended without an entry.
std::optional<QString> importADMToPlayerCache(const QString& source, const PlayerCacheProgress& progress = {},
                                              const TALVENCacheWait& wait = {});
std::optional<QString> importMultichannelToPlayerCache(const QString& source, const PlayerCacheProgress& progress = {},
                                                       const TALVENCacheWait& wait = {});
std::optional<QString> importVideoToPlayerCache(const QString& movie, const PlayerCacheProgress& progress = {},
                                                const TALVENCacheWait& wait = {});
std::optional<QString> liftStereoToPlayerCache(const QString& source, const PlayerCacheProgress& progress = {},
                                               const TALVENCacheWait& wait = {});

// One kind's build into an entry folder; true when the scene project was written.
using PlayerCacheBuild =
    std::function<bool(const QString& source, const QString& entry, const PlayerCacheProgress& progress)>;
// The frame the four imports share: the present entry at once, else a wait
// for another thread's build of it, else `build` with the key marked as in
// progress (the kind's lock held only around its set) and the folder removed
// when the build fails.
std::optional<QString> importToPlayerCache(PlayerCacheKind kind, const QString& source, const PlayerCacheBuild& build,
                                           const PlayerCacheProgress& progress, const TALVENCacheWait& wait);

// The builds of the four kinds (the title is the source's name without extension):
// the file's ADM scene; one bed of every channel of a file of 3 or more;
// the same of the movie's first audio stream, extracted into "_extracted.wav"
// of the entry and removed after the write; the lifted stems in "_stems",
// removed after the write.
bool buildADMEntry(const QString& source, const QString& entry, const PlayerCacheProgress& progress);
bool buildMultichannelEntry(const QString& source, const QString& entry, const PlayerCacheProgress& progress);
bool buildVideoEntry(const QString& movie, const QString& entry, const PlayerCacheProgress& progress);
bool buildLiftEntry(const QString& source, const QString& entry, const PlayerCacheProgress& progress);

// The stereo lift: the scene of the source's L/R/M/S stems, written into
// stemsFolder; none when no stems come out. Filled once at start-up, before
// any import runs, by the program's wiring; empty, every lift fails.
using PlayerLiftScene = std::function<std::optional<TALVENNeutralScene>(
    const std::string& source, const std::string& stemsFolder, const std::string& title)>;
inline PlayerLiftScene playerLiftSceneHook;

// Removes the lift entry of the file; errors (a missing entry) are ignored.
// A running build is not consulted.
void removeLiftFromPlayerCache(const QString& source);

// Adds the path to the user default "talven_player_flat" (the items the user
// plays flat rather than lifted) or removes it; the others keep their order.
void setPlayerItemFlat(const QString& itemPath, bool flat);

// The counts of an entry's "playerinfo.json".
struct TALVENPlayerInfo {
  int64_t objects = 0, beds = 0, moving = 0;
  friend bool operator==(const TALVENPlayerInfo&, const TALVENPlayerInfo&) = default;
};
// None when the file cannot be read or is no JSON object; a count missing,
// negative or not a whole number reads as 0.
std::optional<TALVENPlayerInfo> readPlayerInfo(const QString& entry);
// The "generator" text of the entry's manifest.json; none when it cannot be
// read, is no JSON object or has no such text.
std::optional<QString> readCacheGenerator(const QString& entry);

// The expected size of a lift entry for that many seconds of source (five
// 48 kHz float mono stems: 960,000 bytes a second), as playerCacheSizeText.
QString liftSizeEstimateText(double seconds);
