#pragma once
// The scene of the space monitor and of the speaker-rig preview: the listener
// head in a fixed wire-frame room, one box per speaker of the rig that glows
// and swells with its output level and carries a fading peak ring, optional
// guides (grid, axes, floor grid, all hidden at first), the room model that
// the host puts into `worldNode`, and holders for the object balls and their
// trails. Metres, y up; a model point (x, y, z) is drawn at (−x, y, z).
// Every player of the program draws its objects here as balls (see
// rig_space_objects.cpp): coloured, pumping with their level while the mixer
// plays, with a spread halo, a number label and a fading trail; one object can
// be highlighted for a rehearsal, and a move handle marks a position being
// picked. Main thread.
#include "app/shell_scene.h"
#include "core/package_types.h"
#include "scene3d/scene.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scene3d {

class RigSpaceScene : public ShellSpaceScene {
 public:
  // Up to this many objects: HDR, halos, scale pumping and 24 pump steps.
  static constexpr int64_t kRichObjectLimit = 256;
  // From this many objects on, levels leave the balls alone.
  static constexpr int64_t kPumpObjectLimit = 1025;
  static constexpr size_t kTrailSegmentLimit = 140;

  RigSpaceScene();

  // Puts the camera on "top", "bottom", "left", "right", "front" or "back"
  // (exactly so spelt) looking at the listener; other names do nothing.
  void applyCameraView(std::string_view name);
  void setWorldOpacity(double opacity);
  void setSpeakersVisible(bool visible);
  void setRingsVisible(bool visible);
  // Replaces the "rig" node: room, head, and a box per speaker; the held peaks start from 0.
  void rebuildRig(const std::vector<TALVENRigSpeaker>& rigSpeakers);
  // levels[i]: linear level of output channel i + 1. An empty list puts every speaker at rest.
  void updateSpeakerLevels(const std::vector<float>& levels) override;

  // Objects, by id (a track id or a mixer object key); positions are the model's.
  // Replaces every ball unless the set of ids is unchanged (order and numbers
  // are not compared): then nothing changes, not even sceneObjectCount.
  void rebuildObjects(const std::vector<std::pair<std::string, int64_t>>& objects) override;
  // Every ball back to its radius, full size and opacity and its level-0 colour.
  void refreshBallStyle() override;
  // Moves the ball, its halo with it, and draws a trail segment from its last place.
  void moveObject(const std::string& id, float x, float y, float z) override;
  // Shows or hides the ball (ball mute, ball solo, rehearsal) and pumps it by a linear level.
  void setObjectLevel(const std::string& id, float level);
  void applyBallSize();
  void updateSpreadHalo(const std::string& id, float spread) override;
  void selectLabel(const std::optional<std::string>& id) override;
  // Highlights one object in the colour (r, g, b) and dims the others.
  void highlightAudition(const std::string& id, float r, float g, float b);
  void clearAudition();
  // Builds the handle with `make` on first use, places it at the model
  // position and fits its stem with `fitStem`. The handle is built by the
  // move target's folder, so it hands its builders in.
  using MakeHandle = std::shared_ptr<Node> (*)();
  using FitStem = void (*)(Node& handle, float y);
  void placeMoveHandle(TALVENPosition position, MakeHandle make, FitStem fitStem);
  // A number label made for a ball (its child, centred above it, facing the camera).
  std::shared_ptr<Node> makeNumberLabel(Node& ball, int64_t number) const;

  std::shared_ptr<Scene> scene = std::make_shared<Scene>();
  std::shared_ptr<Node> cameraNode = Node::make();
  std::map<int64_t, std::shared_ptr<Node>> speakerNodes;  // by output channel, from 1
  std::map<int64_t, std::shared_ptr<Node>> ringNodes;
  std::map<int64_t, float> peaks;  // held, 0 … 1
  std::vector<TALVENRigSpeaker> speakers;
  const TALVENColor cyan, violet, pink;
  std::shared_ptr<Node> gridNode = Node::make("grid");
  std::shared_ptr<Node> worldNode = Node::make();
  std::shared_ptr<Node> objectRoot = Node::make();
  std::shared_ptr<Node> trailRoot = Node::make();
  std::shared_ptr<Node> axisNode = Node::make("axes");
  std::shared_ptr<Node> floorNode = Node::make("floor");

  std::unordered_map<std::string, std::shared_ptr<Node>> objBalls, objLabels, objHalos;
  std::unordered_map<std::string, int64_t> objNumbers;
  std::optional<std::string> selectedLabelID;
  std::unordered_map<std::string, TALVENVec3> objLastPos;
  std::unordered_map<std::string, TALVENColor> objColors;
  std::unordered_map<std::string, std::string> objColorKey;
  std::unordered_map<std::string, float> objVN;
  std::string auditionID;
  std::shared_ptr<Node> moveHandle;

 private:
  void buildGrid();
  void buildAxes();
  void buildFloor();
  std::shared_ptr<Node> buildHead() const;
  void addSpeaker(Node& rig, const Node& head, const TALVENRigSpeaker& speaker);
  bool ballShown(const std::string& id) const;
  TALVENColor restColor(const std::string& id) const;
  void addTrailSegment(TALVENVec3 from, TALVENVec3 to);
};

}  // namespace scene3d
