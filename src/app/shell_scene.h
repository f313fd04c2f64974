#pragma once
// What the shell and the main window use of the 3D scenes: the main window's
// object scene, the space monitor and the holder of the main 3D view. The 3D
// scene folder is built after this one, so it implements these classes and the
// composition root hands the instances in; where it has none yet, a headless
// one (state only) stands in. Positions are scene units, x right, y up, z front.
// Main thread only.
#include "app/studio_track.h"
#include "core/keyframe.h"
#include "mixer/scene_node.h"
#include "project/motion_scene.h"
#include "project/pattern_params.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where the main scene's camera stands at first and after a reset, looking at
// the listener: behind it, above and to its right (scene x is the model's x
// negated), so that the picture shows on the left what is heard on the left.
inline constexpr TALVENPosition kSceneCameraHome{-3.6f, 2.8f, -6.2f};

// The node group of one object in the main window's scene.
class ShellObjectNode : public MotionObjectNode {
 public:
  // Cancels the node's running actions, sets its position and remembers it as
  // the last trail position (so the next trail segment starts there).
  virtual void place(TALVENPosition position) = 0;
  // Shows the node at a linear level: hidden at 0.001 or less, the level kept
  // as the last level, the sphere and number label sized by the ball size and
  // the level, the emission 0.9 × level + 0.35. The ball size is at least 0.05.
  virtual void setLevel(float level, float ballSize) = 0;
};

// The main window's object scene: one node per spatial object, keyed by track id.
class ShellScene : public MotionScene {
 public:
  ShellObjectNode* objectNode(const std::string& trackId) override = 0;
  // Removes every object node and builds one per "spatial_object" row.
  virtual void rebuild(const std::vector<StudioTrack>& rows) = 0;
  // Removes every object node.
  virtual void clear() = 0;
  // Stores the spread of the id's node and scales its halo; no node: nothing.
  virtual void setSpread(const std::string& trackId, float spread) = 0;
  // The object whose number label shows as the selection; none for no selection.
  virtual void setSelectedLabel(const std::optional<std::string>& trackId) = 0;
  // Layers: the object nodes, the ghost trails and the motion trails.
  virtual void setObjectsVisible(bool visible) = 0;
  virtual void setGhostTrailsVisible(bool visible) = 0;
  virtual void setShowTrails(bool on) = 0;
  // The room's container: its children are replaced by the room, or removed
  // when there is none. The room node carries its own position.
  virtual void setWorld(std::optional<TALVENSceneNode> room) = 0;
  // The room's opacity, clamped to 0 … 1; hidden at 0.001 or less.
  virtual void setWorldOpacity(double opacity) = 0;
  // Shows where a pattern would move an object, replacing any earlier preview.
  virtual void showPreview(const std::string& patternId, const PatternParams& params) = 0;
  // Ends the motion preview and removes its node and trail.
  virtual void stopPreview() = 0;
  // Sizes every object node again by the ball-size setting.
  virtual void applyBallSize() = 0;
  // The camera to a place, looking at a point.
  virtual void placeCamera(TALVENPosition eye, TALVENPosition target) = 0;
};

// The space monitor's scene; its balls are keyed by track id or mixer object key.
class ShellSpaceScene {
 public:
  virtual ~ShellSpaceScene() = default;
  // Rebuilds the object balls from (id, object number) pairs, in order.
  virtual void rebuildObjects(const std::vector<std::pair<std::string, int64_t>>& objects) = 0;
  // Moves a ball (the monitor mirrors x itself).
  virtual void moveObject(const std::string& key, float x, float y, float z) = 0;
  virtual void updateSpreadHalo(const std::string& key, float spread) = 0;
  // Every ball back to its plain size, opacity and colour.
  virtual void refreshBallStyle() = 0;
  // levels[i]: linear level of output channel i + 1; an empty list puts every speaker at rest.
  virtual void updateSpeakerLevels(const std::vector<float>& levels) = 0;
  // The ball whose label shows as the selection; none for no selection.
  virtual void selectLabel(const std::optional<std::string>& key) = 0;
};

// The one shared space monitor: whether its window shows, and its scene.
class ShellSpaceMonitor : public MotionSpaceMonitor {
 public:
  virtual ShellSpaceScene& space() = 0;
};

// Holds the main 3D view weakly: its zoom and point of view.
class ShellViewHolder {
 public:
  virtual ~ShellViewHolder() = default;
  // Moves the point of view along its line to the target to its distance × factor.
  virtual void zoom(double factor) = 0;
  // Where the view looks from; none without a view.
  virtual std::optional<TALVENPosition> pointOfView() const = 0;
};
