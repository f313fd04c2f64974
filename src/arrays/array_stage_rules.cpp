#include "arrays/array_stage_rules.h"

#include "arrays/array_geometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <numbers>

namespace {

constexpr double kSketchScale = 0.3;  // the sphere's radius as a share of the shorter side
constexpr double kDepthTilt = 0.28;   // how far the front is drawn below the back
// The floor: a ring of 48 segments under the sphere, with the front mark on it.
constexpr float kSketchFloorY = -1.35f;
constexpr float kSketchFloorRadius = 1.15f;
constexpr int kSketchFloorSegments = 48;
constexpr float kSketchFrontFrom = 0.55f, kSketchFrontTo = 1.1f, kSketchFrontText = 1.3f;
// Arrays of more capsules than this get smaller dots, no square and no labels.
constexpr size_t kDetailedCapsules = 24;
constexpr double kSketchDotBase = 3.2, kSmallDotBase = 2.2;  // points
constexpr double kSketchDotDepth = 1.6;                      // points per unit of z
constexpr double kDotLevel = 6;                              // points at full level
constexpr float kActiveLevel = 0.01f, kHotLevel = 0.9f;
constexpr double kActiveOpacity = 0.95;
// A quiet dot's opacity: 0.4 at the back (z = -1) to 0.96 at the front.
constexpr double kSketchBackOpacity = 0.4, kSketchDepthOpacity = 0.28;

}  // namespace

TALVENStageSketch stageSketch(const TALVENMicArray& array, double yaw, double pitch, double roll,
                              const std::vector<float>& levels, std::optional<int> highlight, double width,
                              double height) {
  TALVENStageSketch sketch;
  const double cx = width / 2, cy = height / 2;
  const double m = std::min(width, height) * kSketchScale;
  const auto screen = [&](double x, double y, double z) {
    return TALVENStagePoint{cx + m * x, cy - m * y + kDepthTilt * m * z};
  };
  sketch.centre = {cx, cy};
  sketch.radius = m;

  for (int k = 0; k <= kSketchFloorSegments; ++k) {
    const double angle = double(k) / kSketchFloorSegments * 2 * std::numbers::pi;
    sketch.floorRing.push_back(screen(float(std::cos(angle)) * kSketchFloorRadius, kSketchFloorY,
                                      float(std::sin(angle)) * kSketchFloorRadius));
  }
  sketch.frontFrom = screen(0, kSketchFloorY, kSketchFrontFrom);
  sketch.frontTo = screen(0, kSketchFloorY, kSketchFrontTo);
  sketch.frontText = screen(0, kSketchFloorY, kSketchFrontText);
  const TALVENTurnedPoint stem = turnArrayPoint(0, kSketchFloorY, 0, yaw, pitch, roll);
  sketch.stemEnd = screen(stem.x, stem.y, stem.z);

  const std::vector<TALVENPosition> positions = TALVENMicArray::capsulePositions(array, yaw, pitch, roll, 1);
  const size_t n = positions.size();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return positions[a].z < positions[b].z; });
  const bool detailed = n <= kDetailedCapsules;
  for (const size_t i : order) {
    const TALVENPosition& p = positions[i];
    const float level = i < levels.size() ? levels[i] : 0.0f;
    TALVENStageDot dot;
    dot.index = int(i);
    dot.centre = screen(p.x, p.y, p.z);
    dot.size = kSketchDotDepth * p.z + (detailed ? kSketchDotBase : kSmallDotBase) + kDotLevel * level;
    const double depthOpacity = (p.z + 1) * kSketchDepthOpacity + kSketchBackOpacity;
    dot.ring = highlight && *highlight == int(i);
    if (i == 0 && array.geometry == "exact" && detailed) {
      dot.shape = TALVENStageDot::Shape::square;
      dot.opacity = depthOpacity;
    } else {
      dot.tone = level > kHotLevel      ? TALVENStageDot::Tone::red
                 : level > kActiveLevel ? TALVENStageDot::Tone::accent
                                        : TALVENStageDot::Tone::dim;
      dot.opacity = level > kActiveLevel ? kActiveOpacity : depthOpacity;
    }
    if (detailed && i < 2) dot.label = "#" + std::to_string(i + 1);
    sketch.dots.push_back(std::move(dot));
  }
  return sketch;
}
