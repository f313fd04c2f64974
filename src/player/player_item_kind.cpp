/*
 * Sorts queue items by extension first and by the cached peek second, then tests whether the
 * chosen form can start. Nothing here opens the media file, so an answer can change between calls
 * once a peek or a cache entry appears. The extension tests expect lower case, which
 * playerItemExtension supplies.
 */
#include "player/player_item_kind.h"

#include "core/package_cache.h"
#include "player/audio_peek.h"
#include "player/player_import_cache.h"

#include <array>

namespace {

constexpr std::array<const char*, 10> kAudioExtensions = {"wav", "bwf", "aif", "aiff", "caf",
                                                          "m4a", "aac", "mp3", "alac", "flac"};
constexpr std::array<const char*, 3> kVideoExtensions = {"mp4", "mov", "m4v"};

template <size_t N>
bool listed(const std::array<const char*, N>& list, const QString& extension) {
  for (const char* entry : list)
    if (extension == QLatin1String(entry)) return true;
  return false;
}

}  // namespace

// The switch has no default, so a compiler can warn about a kind left out. Unknown leaves it and
// shares the final return.
QString playerItemKindText(PlayerItemKind kind) {
  switch (kind) {
    case PlayerItemKind::tlv: return QStringLiteral("tlv");
    case PlayerItemKind::tlvd: return QStringLiteral("tlvd");
    case PlayerItemKind::video: return QStringLiteral("video");
    case PlayerItemKind::mcvideo: return QStringLiteral("mcvideo");
    case PlayerItemKind::adm: return QStringLiteral("adm");
    case PlayerItemKind::mc: return QStringLiteral("mc");
    case PlayerItemKind::lift: return QStringLiteral("lift");
    case PlayerItemKind::av: return QStringLiteral("av");
    case PlayerItemKind::unknown: break;
  }
  return QStringLiteral("?");
}

QString playerItemExtension(const QString& path) {
  // The text after the last dot of the last path component; a name that only
  // starts with a dot (".wav") has no extension.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // In "/a/b.c/file" the last dot is at 4 and the last slash at 6, so the dot belongs to a folder
  // and there is no extension. Without a slash the index is -1, and "x.wav" passes with its dot at
  // 1.
  if (dot <= slash + 1) return {};
  return path.sliced(dot + 1).toLower();
}

bool isPlayerAudioExtension(const QString& extension) { return listed(kAudioExtensions, extension); }
bool isPlayerVideoExtension(const QString& extension) { return listed(kVideoExtensions, extension); }
bool isPlayerPeekExtension(const QString& extension) {
  return isPlayerAudioExtension(extension) || isPlayerVideoExtension(extension);
}

PlayerItemKind playerItemKind(const QString& path, const QSet<QString>& lifted, const QSet<QString>& flatSet) {
  const QString extension = playerItemExtension(path);
  // Packages are settled by extension alone, before the peek lookup.
  if (extension == QLatin1String("tlv")) return PlayerItemKind::tlv;
  if (extension == QLatin1String("tlvd")) return PlayerItemKind::tlvd;
  const bool video = isPlayerVideoExtension(extension);
  if (!video && !isPlayerAudioExtension(extension)) return PlayerItemKind::unknown;
  const auto peek = cachedAudioPeek(path.toStdString());
  // A movie without a peek counts as plain video; once a peek with 6 channels is cached, the same
  // path gives mcvideo.
  if (video) return peek && peek->channels >= 3 ? PlayerItemKind::mcvideo : PlayerItemKind::video;
  // ADM first: an 8-channel ADM file is a scene of its own, not a bed of 8.
  if (peek && peek->isADM) return PlayerItemKind::adm;
  if (peek && peek->channels > 2) return PlayerItemKind::mc;
  // The flat set wins over the lifted set. This line is also reached without a peek, so a lifted
  // path counts as a lift before its channels are known.
  if (lifted.contains(path) && !flatSet.contains(path)) return PlayerItemKind::lift;
  return PlayerItemKind::av;
}

bool isItemReady(const QString& path, const QString& extension) {
  if (extension == QLatin1String("tlv")) return isInPlayerCache(path);
  const auto peek = cachedAudioPeek(path.toStdString());
  if (!peek) return false;
  // ADM is tested before the channel count, so even a 2-channel ADM file waits for its scene.
  if (peek->isADM) return isADMInPlayerCache(path);
  if (peek->channels < 3) return true;
  // Movies and audio files of 3 or more channels have separate cache entries, so the extension
  // decides which one to look for.
  return isPlayerVideoExtension(extension) ? isVideoInPlayerCache(path) : isMCInPlayerCache(path);
}
