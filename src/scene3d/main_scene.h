#pragma once
// The scene of the create workspace's 3D view: a fixed stage (night
// background, camera with bloom, ambient light, the listener head at the
// origin facing +z, three axes with a front arrow, three distance rings and a
// holder for the room) and one node group per spatial object of the loaded
// project. It keeps no audio or model data: the studio model, the motion
// driver and the main window push positions (scene coordinates, x already
// mirrored), volumes, spreads and flags into it. One instance lives as long as
// the studio model. Main thread.
#include "app/shell_scene.h"
#include "project/pattern_store.h"
#include "scene3d/ghost_trail.h"
#include "scene3d/object_node.h"
#include "scene3d/scene.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace scene3d {

class TALVENScene : public ShellScene {
 public:
  using ObjectNode = TALVENSceneObjectNode;
  // Above this many objects: no HDR and bloom, no halos.
  static constexpr int64_t kRichObjectLimit = 256;
  // The main view's lens while the scene is rich: HDR with bloom.
  static Camera lens();

  TALVENScene();
  ~TALVENScene() override;

  ObjectNode* objectNode(const std::string& trackId) override;
  // Counts every row into sceneObjectCount and builds a group per "spatial_object" row.
  void rebuild(const std::vector<StudioTrack>& tracks) override;
  // Takes every group (and its trail segments) out of the scene.
  void clear() override;
  void setSpread(const std::string& trackId, float spread) override;
  void setSelectedLabel(const std::optional<std::string>& trackId) override;
  void setWorld(std::optional<TALVENSceneNode> room) override;
  void setWorldOpacity(double opacity) override;
  void setObjectsVisible(bool visible) override;
  // Shows or hides every node named "ghostTrail" (the motion preview's trail is named apart).
  void setGhostTrailsVisible(bool visible) override;
  // Off also forgets where each object's last segment ended.
  void setShowTrails(bool on) override;
  // The motion preview replaces any earlier one: a stateful pattern runs live
  // (startLivePreview), any other shows its cycle as a closed loop of 128 points.
  void showPreview(const std::string& patternId, const PatternParams& params) override;
  // Ends the timer, forgets the preview's generator state and removes its node.
  void stopPreview() override;
  // A fresh generator state and an empty trail, stepped by previewTimer every 1/30 s.
  void startLivePreview(const std::string& patternId, const PatternParams& params);
  // One step of the live preview (what previewTimer runs): the pattern's next
  // position joins the trail and the "__preview__" line is built again.
  void livePreviewTick();
  // The size rule for every object, in one transaction.
  void applyBallSize() override;
  void placeCamera(TALVENPosition eye, TALVENPosition target) override;

  std::shared_ptr<Scene> scene = std::make_shared<Scene>();
  std::shared_ptr<Node> cameraNode;
  // Where the scene last placed its camera and what it looked at: the view's
  // orbit turns the camera node itself, so looking through the scene's camera
  // again puts the node back here.
  TALVENVec3 cameraEye{kSceneCameraHome.x, kSceneCameraHome.y, kSceneCameraHome.z};
  TALVENVec3 cameraTarget{0, 0, 0};
  std::unique_ptr<QTimer> previewTimer;  // the live motion preview's; none at creation
  // Shared with the motion driver, which keys its states by track id; the
  // preview's state lives under "__preview__". The program hands in the
  // edited project's store; a scene on its own has one of its own.
  std::shared_ptr<TALVENPatternStore> patterns = std::make_shared<TALVENPatternStore>();
  // Wall-clock seconds since 1970, which the live preview runs on; tests put their own in place.
  std::function<double()> wallClock;
  std::unordered_map<std::string, std::unique_ptr<ObjectNode>> objects;
  std::optional<std::string> selectedLabelID;
  bool showTrails = true;
  std::shared_ptr<Node> worldNode = Node::make();

 private:
  void setupScene();
  void addListener();
  void addAxes();
  void addLine(TALVENVec3 from, TALVENVec3 to, TALVENColor color);
  void addRings();
  bool numbersShown() const;
  void showPreviewNode(std::shared_ptr<Node> node);

  // What the live preview's timer steps: the pattern, its trail and when it last ran.
  struct LivePreview {
    std::string patternId;
    PatternParams params;
    TALVENLiveTrail trail;
    std::optional<double> lastTick_s;
  };
  std::unique_ptr<LivePreview> live_;
};

}  // namespace scene3d
