#pragma once
// The node group of one spatial object in the main window's 3D scene: a ball
// sized and lit by the object's volume, a spread halo, an optional number
// label, a red warning ring while the object is outside the room, and fading
// motion-trail segments left in the scene where it moved. Positions are scene
// coordinates (the caller has mirrored x). Main thread.
#include "app/shell_scene.h"
#include "scene3d/node.h"

#include <deque>
#include <memory>
#include <optional>

namespace scene3d {

class TALVENSceneObjectNode : public ShellObjectNode {
 public:
  static constexpr double kBallRadius = 0.18;
  static constexpr size_t kTrailSegmentsKept = 60;

  // `attachHalo`: the halo joins the group (only up to 256 objects in the scene).
  TALVENSceneObjectNode(int64_t number, TALVENColor color, bool trails, bool label, bool attachHalo);
  ~TALVENSceneObjectNode() override;

  // Takes the group and every trail segment it left out of the scene.
  void removeFromScene();

  // The per-tick update: position, halo, hidden flag, size, emission, and a
  // trail segment where the object moved far enough.
  void update(TALVENPosition position, float volume) override;
  // Puts the object at a position at once, with no trail segment across the jump.
  void place(TALVENPosition position) override;
  // Hidden at 0.001 or less, sized by `ballSize` and the volume, lit by the volume.
  void setLevel(float volume, float ballSize) override;
  // Outside: warning colour and the ring; inside: own colour, ring hidden.
  void setOutside(bool isOutside) override;
  float spread() const override { return spread_; }
  void setSpread(float spread) override { spread_ = spread; }
  void setHalo(float scale, bool shown) override;

  // The halo rule with the stored spread: shown at above 0.001, 1 to 2 times the ball.
  void applyHalo();
  // The size rule with the current ball size setting.
  void applySize();
  void makeNumberLabel();
  void setShowTrail(bool on);

  std::shared_ptr<Node> root, sphereNode, haloNode, numberNode, warnRing;
  // Beside `root` under the scene's root node and never moved, so segments stay
  // where they were drawn; one holder per object keeps pushing out the oldest
  // segment cheap and lets the segments leave with their object.
  std::shared_ptr<Node> trailHolder = Node::make();
  // A cylinder of height 1 that every segment of the object shares, stretched to its length.
  std::shared_ptr<TALVENSceneGeometry> trailRod;
  std::shared_ptr<TALVENSceneGeometry> sphere;
  TALVENColor color;
  bool outside = false;
  std::deque<std::shared_ptr<Node>> trailSegs;  // oldest first
  float lastVol = 0;
  int64_t number;
  std::optional<TALVENPosition> lastTrailPos;
  bool showTrail;

 private:
  void sizeBy(float ballSize);
  void addTrailSegment(TALVENPosition p);
  void keepTrailSegment(TALVENPosition from, TALVENPosition to, double length);

  float spread_ = 0;
};

}  // namespace scene3d
