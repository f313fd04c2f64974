/*
 * Changes the map before emitting mapChanged, so a directly connected listener reading map() sees
 * the new state.
 */
#include "project/live_paths.h"

void TALVENLivePaths::setMap(Map map) {
  map_ = std::move(map);
  Q_EMIT mapChanged();
}

void TALVENLivePaths::setPath(const std::string& trackId, TALVENPath path) {
  map_.insert_or_assign(trackId, std::move(path));
  Q_EMIT mapChanged();
}

void TALVENLivePaths::removePath(const std::string& trackId) {
  if (map_.erase(trackId) != 0) Q_EMIT mapChanged();
}
