#pragma once
// The scene of the space monitor and of the speaker-rig preview: the listener
// head in a fixed wire-frame room, one box per speaker of the rig that glows
// and swells with its output level and carries a fading peak ring, optional
// guides (grid, axes, floor grid, all hidden at first), the room model that
// the host puts into `worldNode`, and holders for the object balls and their
// trails. Metres, y up; a model point (x, y, z) is drawn at (−x, y, z).
// Main thread.
#include "core/package_types.h"
#include "scene3d/scene.h"

#include <map>
#include <string_view>
#include <vector>

namespace scene3d {

class RigSpaceScene {
 public:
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
  void updateSpeakerLevels(const std::vector<float>& levels);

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

 private:
  void buildGrid();
  void buildAxes();
  void buildFloor();
  std::shared_ptr<Node> buildHead() const;
  void addSpeaker(Node& rig, const Node& head, const TALVENRigSpeaker& speaker);
};

}  // namespace scene3d
