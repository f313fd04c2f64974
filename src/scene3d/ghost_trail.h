#pragma once
// The thin lines that show where a motion pattern moves an object: a line
// node through given points (open, or closed back to the first), a pattern
// sampled round one cycle as a closed loop, and the growing and sliding tail
// of a pattern that can only be run live. Positions are scene coordinates
// (x already mirrored). Main thread.
#include "core/keyframe.h"
#include "project/pattern_params.h"
#include "scene3d/node.h"
#include "scene3d/scene_colors.h"

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

namespace scene3d {

inline constexpr TALVENColor ghostTrailColor = kAccentViolet;    // the line's own colour
inline constexpr TALVENColor previewTrailColor = kAccentCyan;    // the motion preview's
inline constexpr double kGhostTrailOpacity = 0.45;

// A node named "ghostTrail" at opacity 0.45 with the line through the points
// (segments i to i + 1, and last to first when closed) in a constant,
// double-sided ghostTrailColor; fewer than two points give the node without geometry.
std::shared_ptr<Node> ghostTrailNode(const std::vector<TALVENVec3>& points, bool closed);

// The pattern (aliases resolved) placed at phases i / count for i = 0 … count − 1,
// each point mirrored to (−x, y, z), as a closed line node.
std::shared_ptr<Node> patternTrailNode(std::string_view patternId, const PatternParams& params, int count);

// The newest positions of a live pattern, oldest first, never more than cap.
class TALVENLiveTrail {
 public:
  static constexpr size_t cap = 96;
  // Takes an object position: stored mirrored to (−x, y, z); the oldest goes once full.
  void push(TALVENPosition position);
  std::vector<TALVENVec3> points() const { return {buf.begin(), buf.end()}; }

  std::deque<TALVENVec3> buf;
};

}  // namespace scene3d
