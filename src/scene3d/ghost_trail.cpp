/*
 * Builds line nodes from points and keeps a bounded tail of live positions. A pattern is sampled
 * into mirrored points and passed to the same line builder as a closed loop; live positions are
 * mirrored on entry.
 */
#include "scene3d/ghost_trail.h"

#include "project/pattern_catalogue.h"
#include "project/pattern_figures.h"

#include <algorithm>

namespace scene3d {

std::shared_ptr<Node> ghostTrailNode(const std::vector<TALVENVec3>& points, bool closed) {
  auto node = Node::make("ghostTrail");
  node->setOpacity(kGhostTrailOpacity);
  const int n = int(points.size());
  if (n < 2) return node;
  // Segments are index pairs into the points: three points give 0–1 and 1–2, and closing adds 2–0.
  TALVENLineShape line{points, {}};
  line.segments.reserve(size_t(n));
  for (int i = 0; i + 1 < n; ++i) line.segments.emplace_back(i, i + 1);
  if (closed) line.segments.emplace_back(n - 1, 0);
  TALVENSceneMaterial material;
  material.diffuse = ghostTrailColor;
  material.lighting = TALVENLighting::constant;
  material.doubleSided = true;
  node->setGeometry(std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{std::move(line), {material}}));
  return node;
}

std::shared_ptr<Node> patternTrailNode(std::string_view patternId, const PatternParams& params, int count) {
  const TALVENResolvedPattern resolved = resolvePattern(patternId, params);
  std::vector<TALVENVec3> points;
  points.reserve(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    // The phase stops short of 1, which the closing segment covers: a count of 4 samples 0, 0.25,
    // 0.5 and 0.75. A count of 0 or less samples nothing.
    const TALVENPosition p = patternPosition(resolved.id, resolved.params, float(i) / float(count));
    points.push_back({-double(p.x), double(p.y), double(p.z)});
  }
  return ghostTrailNode(points, true);
}

void TALVENLiveTrail::push(TALVENPosition position) {
  buf.push_back({-double(position.x), double(position.y), double(position.z)});
  while (buf.size() > cap) buf.pop_front();
}

}  // namespace scene3d
