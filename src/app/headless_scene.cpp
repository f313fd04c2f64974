/*
 * Turns the shell's calls into plain numbers that can be read back. Object nodes derive their
 * scales, glow and visibility from level, size and spread, while the scenes find nodes and balls
 * by key and ignore keys they don't hold. A rebuild replaces the whole set, so it comes before the
 * calls that address single objects.
 */
#include "app/headless_scene.h"

#include <algorithm>
#include <cmath>

void HeadlessObjectNode::setHalo(float scale, bool shown) {
  haloScale = scale;
  haloShown = shown;
}

void HeadlessObjectNode::place(TALVENPosition at) {
  position = at;
  lastTrailPos = at;
}

// The sphere grows with the level clamped to 0 to 1, while emission uses the level unclamped. At
// level 0.5 and size 1 the scale is (0.12 + 0.11) / 0.18, about 1.28, and the emission 0.8.
void HeadlessObjectNode::setLevel(float level, float size) {
  hidden = level <= 0.001f;
  lastVol = level;
  ballSize = std::max(size, 0.05f);
  const float v = std::clamp(level, 0.0f, 1.0f);
  sphereScale = ballSize * (0.12f + 0.22f * v) / 0.18f;
  if (number > 0) {
    labelScale = ballSize * 0.16f;
    labelPosition = {0.0f, ballSize * 0.42f, 0.0f};
  }
  emission = 0.9f * level + 0.35f;
}

// Leaves lastTrailPos alone, unlike place, and keeps the halo's scale while deciding anew from the
// spread whether it shows.
void HeadlessObjectNode::update(TALVENPosition at, float volume) {
  ++updates;
  position = at;
  setHalo(haloScale, spread_ > 0.001f);
  setLevel(volume, ballSize);
}

HeadlessObjectNode* HeadlessScene::objectNode(const std::string& trackId) {
  const auto it = objects.find(trackId);
  return it == objects.end() ? nullptr : it->second.get();
}

// Destroys the old nodes, so pointers got from objectNode before this call dangle.
void HeadlessScene::rebuild(const std::vector<StudioTrack>& rows) {
  objects.clear();
  for (const StudioTrack& row : rows)
    if (row.type == "spatial_object") objects[row.id] = std::make_unique<HeadlessObjectNode>(row.number);
}

void HeadlessScene::setSpread(const std::string& trackId, float spread) {
  HeadlessObjectNode* node = objectNode(trackId);
  if (!node) return;
  node->setSpread(spread);
  // The scale runs from 1 to at most 2: a spread of 0.5 gives 1.5.
  node->setHalo(1.0f + std::min(spread, 1.0f), spread > 0.001f);
}

void HeadlessScene::setWorldOpacity(double opacity) {
  // NaN is caught first because clamp would hand it through.
  worldOpacity = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
  worldHidden = worldOpacity <= 0.001;
}

void HeadlessSpaceScene::rebuildObjects(const std::vector<std::pair<std::string, int64_t>>& list) {
  order = list;
  balls.clear();
  // A repeated id keeps one ball with the last number, though order lists both.
  for (const auto& [id, number] : list) balls[id].number = number;
}

void HeadlessSpaceScene::moveObject(const std::string& key, float x, float y, float z) {
  const auto it = balls.find(key);
  if (it != balls.end()) it->second.position = {x, y, z};
}

void HeadlessSpaceScene::updateSpreadHalo(const std::string& key, float spread) {
  const auto it = balls.find(key);
  if (it != balls.end()) it->second.spread = spread;
}

void HeadlessSpaceMonitor::setObjectLevel(const std::string& key, float level) {
  const auto it = scene.balls.find(key);
  if (it != scene.balls.end()) it->second.level = level;
}

// Moves the eye along its line to the target, keeping the direction. From distance 10 a factor of
// 0.5 gives 5. The far limit is 22 until three times worldHalfExtent exceeds it, so a half extent
// of 10 allows 30.
void HeadlessViewHolder::zoom(double factor) {
  if (!eye) return;
  const TALVENPosition target{0.0f, 0.4f, 0.0f};
  const double dx = eye->x - target.x, dy = eye->y - target.y, dz = eye->z - target.z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // An eye on the target has no direction to scale, and d is the divisor below.
  if (d <= 0.001 || !std::isfinite(factor)) return;
  const double to = std::clamp(d * factor, 2.0, std::max(22.0, 3.0 * worldHalfExtent));
  const double k = to / d;
  eye = TALVENPosition{static_cast<float>(target.x + dx * k), static_cast<float>(target.y + dy * k),
                       static_cast<float>(target.z + dz * k)};
}
