/*
 * Carries the project's tracks into the 3D scenes and the engine. The full sync rebuilds the balls
 * and then places them, while the single-track push updates an existing ball and the engine and
 * leaves the space monitor alone. Both take a ball's level from objectBallLevel, so mute and solo
 * act alike in each.
 */
#include "mainwindow/object_sync.h"

#include "app/shell_scene.h"
#include "core/player_state.h"
#include "core/scene_point.h"
#include "core/settings_mirrors.h"
#include "mixer/room.h"
#include "project/edit_project.h"

#include <algorithm>

namespace {

bool isObject(const EditTrack& track) { return track.type == "spatial_object"; }

// The floor of 0.05 keeps a ball from shrinking to nothing. Relaxed order is enough for one value
// read by itself.
float ballSize() { return std::max(ballScaleMain.load(std::memory_order_relaxed), 0.05f); }

}  // namespace

// Mute is tested first, so a track both muted and soloed shows 0.
float objectBallLevel(const std::string& trackId, float volume) {
  if (ballMutedTracks.contains(trackId)) return 0.0f;
  if (!ballSoloTracks.empty() && !ballSoloTracks.contains(trackId)) return 0.0f;
  return volume;
}

void syncObjectsToScenes(const EditProject& edit, ShellScene& scene, ShellSpaceScene& space) {
  const EditTracks& tracks = edit.tracks();
  std::vector<StudioTrack> rows;
  rows.reserve(tracks.size());
  std::vector<std::pair<std::string, int64_t>> balls;
  for (const EditTrack& track : tracks) {
    StudioTrack& row = rows.emplace_back();
    row.id = track.id;
    row.number = track.number;
    row.name = track.name;
    row.type = track.type;
    // The main scene receives rows for all tracks, the space monitor only the objects.
    if (isObject(track)) balls.emplace_back(track.id, track.number);
  }
  // Both rebuilds must precede the loop below, which looks up and moves the new balls.
  scene.rebuild(rows);
  space.rebuildObjects(balls);

  const float size = ballSize();
  for (const EditTrack& track : tracks) {
    if (!isObject(track)) continue;
    const float level = objectBallLevel(track.id, track.volume);
    if (ShellObjectNode* node = scene.objectNode(track.id)) {
      node->place(scenePoint({track.x, track.y, track.z}));
      node->setLevel(level, size);
      node->setOutside(isOutsideWorld(track.x, track.y, track.z));
    }
    engineSetPositionHook(track.id, track.x, track.y, track.z);
    space.moveObject(track.id, track.x, track.y, track.z);
  }
}

void pushTrackPosition(const EditProject& edit, ShellScene& scene, const std::string& trackId) {
  const EditTracks& tracks = edit.tracks();
  const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const EditTrack& t) { return t.id == trackId; });
  if (track == tracks.end()) return;
  // Sent before the ball is looked up, so the engine follows even when the scene has none.
  engineSetPositionHook(track->id, track->x, track->y, track->z);
  ShellObjectNode* node = scene.objectNode(trackId);
  if (!node) return;
  // A spread the node already shows is left alone; an id without one keeps its halo.
  if (const auto spread = trackSpreads.find(trackId); spread != trackSpreads.end() && spread->second != node->spread()) {
    node->setSpread(spread->second);
    // The halo's size stops growing at a spread of 1: 0.5 gives 1.5, while 1 and 3 both give 2. A
    // spread of 0.001 or less switches it off.
    node->setHalo(std::min(spread->second, 1.0f) + 1.0f, spread->second > 0.001f);
  }
  node->update({-track->x, track->y, track->z}, objectBallLevel(trackId, track->volume));
  node->setOutside(isOutsideWorld(track->x, track->y, track->z));
}
