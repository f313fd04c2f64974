/*
 * Maps a queue item to its finished cache folder. A package is looked up through isInPlayerCache,
 * a converted item through the prefix of its kind, and the latter counts only once its manifest is
 * there. Kinds without an entry leave the switch and end at the final nullopt.
 */
#include "player/player_cache_key.h"

#include "core/package_cache.h"
#include "player/player_import_cache.h"

std::optional<QString> playerCacheKey(const QString& path, PlayerItemKind kind) {
  const auto entry = [&path](PlayerCacheKind cached) -> std::optional<QString> {
    const QString prefix = playerCachePrefix(cached);
    if (!playerCacheEntryExists(path, prefix)) return std::nullopt;
    return playerCacheEntryFolder(path, prefix);
  };
  switch (kind) {
    case PlayerItemKind::tlv:
      if (!isInPlayerCache(path)) return std::nullopt;
      return playerCacheFolder(path);
    case PlayerItemKind::adm: return entry(PlayerCacheKind::adm);
    case PlayerItemKind::mc: return entry(PlayerCacheKind::multichannel);
    case PlayerItemKind::mcvideo: return entry(PlayerCacheKind::video);
    case PlayerItemKind::lift: return entry(PlayerCacheKind::lift);
    case PlayerItemKind::tlvd:
    case PlayerItemKind::video:
    case PlayerItemKind::av:
    case PlayerItemKind::unknown: break;
  }
  return std::nullopt;
}
