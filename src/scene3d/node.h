#pragma once
// A live scene node: identity, a parent and ordered children, a transform
// (position, Euler angles, scale, pivot), hidden flag, opacity (multiplied
// down the tree), drawing order, and optionally a geometry, an ambient light,
// a camera and a constraint (billboard or look-at). Position, scale and
// opacity glide inside an animated Transaction; actions fade the opacity.
// Lengths are scene units, angles radians. Main thread.
#include "mixer/scene_node.h"
#include "scene3d/action.h"
#include "scene3d/transaction.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scene3d {

// An ambient light: lit materials take diffuse × colour × intensity / 1000.
struct Light {
  TALVENColor color{1, 1, 1, 1};
  double intensity = 1000;
};

// A perspective camera looking along its node's −z with +y up.
struct Camera {
  double fieldOfView_deg = 60;  // vertical
  double zNear = 1, zFar = 100;
  // High dynamic range: colours above 1 are kept, and the bloom below spreads
  // what is brighter than `bloomThreshold` over `bloomBlurRadius` pixels.
  bool wantsHDR = false;
  double bloomIntensity = 0, bloomThreshold = 1, bloomBlurRadius = 4;
  // Kept for the scenes that set it; the renderer always draws at a fixed exposure.
  bool wantsExposureAdaptation = false;
};

class Node;

// The node always faces the camera, turning about every axis.
struct BillboardConstraint {};
// The node turns its `localFront` towards the target node (while it exists)
// or else the target point, keeping its up as close to `worldUp` as it can.
struct LookAtConstraint {
  std::weak_ptr<const Node> target;
  TALVENVec3 targetPoint;
  TALVENVec3 worldUp{0, 1, 0};
  TALVENVec3 localFront{0, 0, -1};
};
using Constraint = std::variant<BillboardConstraint, LookAtConstraint>;

class Node : public std::enable_shared_from_this<Node> {
 public:
  static std::shared_ptr<Node> make(std::string name = {});
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node();

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // Tree. A node added elsewhere first leaves its old parent; a node cannot
  // go under itself or its own descendants.
  Node* parent() const { return parent_; }
  const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
  void addChild(std::shared_ptr<Node> child);
  void removeFromParent();
  // The first node of this name in the subtree (this node included), depth first.
  std::shared_ptr<Node> find(std::string_view name);

  bool hidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  int renderingOrder() const { return renderingOrder_; }  // lower draws first
  void setRenderingOrder(int order) { renderingOrder_ = order; }

  // Model values: what was last set (a glide's end).
  TALVENVec3 position() const { return position_; }
  TALVENVec3 scale() const { return scale_; }
  double opacity() const { return opacity_; }
  void setPosition(TALVENVec3 position);
  void setScale(TALVENVec3 scale);
  void setOpacity(double opacity);
  // What is drawn at scene-clock time `now`: the model value or the glide towards it.
  TALVENVec3 presentedPosition(double now) const;
  TALVENVec3 presentedScale(double now) const;
  double presentedOpacity(double now) const;

  TALVENVec3 eulerAngles() const { return eulerAngles_; }  // Ry·Rx·Rz, see vec_math.h
  void setEulerAngles(TALVENVec3 angles) { eulerAngles_ = angles; }
  // The point of the content that sits at the node's position and that
  // rotation and scale turn about.
  TALVENVec3 pivot() const { return pivot_; }
  void setPivot(TALVENVec3 pivot) { pivot_ = pivot; }
  // Turns the node now (not a constraint) so that `localFront` points from its
  // position to `point`, both in its parent's space.
  void lookAt(TALVENVec3 point, TALVENVec3 worldUp = {0, 1, 0}, TALVENVec3 localFront = {0, 0, -1});

  // Shared with every node it was given to; change the shape or materials in place.
  const std::shared_ptr<TALVENSceneGeometry>& geometry() const { return geometry_; }
  void setGeometry(std::shared_ptr<TALVENSceneGeometry> geometry) { geometry_ = std::move(geometry); }

  std::optional<Light>& light() { return light_; }
  const std::optional<Light>& light() const { return light_; }
  std::optional<Camera>& camera() { return camera_; }
  const std::optional<Camera>& camera() const { return camera_; }
  std::optional<Constraint>& constraint() { return constraint_; }
  const std::optional<Constraint>& constraint() const { return constraint_; }

  // Actions. A key names the action: starting another under the same key
  // replaces it, and removeAction(key) cancels it. Removing an action leaves
  // the opacity where it got to.
  void runAction(const Action& action, std::string key = {});
  void removeAction(std::string_view key);
  void removeAllActions();
  bool hasActions() const { return !actions_.empty(); }
  // Moves the running actions to scene-clock time `now`; finished ones end.
  void advanceActions(double now);

 private:
  explicit Node(std::string name);

  struct Running {
    std::string key;
    Action action;
    double start_s;
    std::vector<std::optional<double>> fadeFrom;  // per step, the opacity its fade began at
  };

  std::string name_;
  Node* parent_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;
  bool hidden_ = false;
  int renderingOrder_ = 0;
  TALVENVec3 position_, eulerAngles_, scale_{1, 1, 1}, pivot_;
  double opacity_ = 1;
  std::optional<Gliding<TALVENVec3>> positionGlide_, scaleGlide_;
  std::optional<Gliding<double>> opacityGlide_;
  std::shared_ptr<TALVENSceneGeometry> geometry_;
  std::optional<Light> light_;
  std::optional<Camera> camera_;
  std::optional<Constraint> constraint_;
  std::vector<Running> actions_;
};

}  // namespace scene3d
