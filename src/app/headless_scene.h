/*
 * Implements the shell's scene interfaces with public fields in place of graphics. Simple setters
 * store their argument here, and calls that derive values or look up keys are in the source file.
 * The main scene owns its object nodes by track id, whereas the space monitor holds its scene by
 * value and passes moves on to it. Counters record calls that would otherwise leave no trace in
 * the state.
 */
#pragma once
// State-only stand-ins for the 3D scenes: they keep what the shell set (node
// positions, levels, sizes, halos, balls) and draw nothing. The program uses
// them until the 3D scene folder hands in its own; tests read their state.
#include "app/shell_scene.h"

#include <map>
#include <memory>

// One object's state. Its level, size and spread are inputs, and the scales, emission and hidden
// flag follow from them when setLevel or update runs.
class HeadlessObjectNode : public ShellObjectNode {
 public:
  explicit HeadlessObjectNode(int64_t objectNumber) : number(objectNumber) {}

  float spread() const override { return spread_; }
  // Stores the spread only. The halo changes with the next setHalo or update, which is why
  // HeadlessScene::setSpread calls setHalo as well.
  void setSpread(float spread) override { spread_ = spread; }
  void setHalo(float scale, bool shown) override;
  void update(TALVENPosition position, float volume) override;
  void setOutside(bool isOutside) override { outside = isOutside; }
  void place(TALVENPosition at) override;
  void setLevel(float level, float ballSize) override;

  int64_t number;  // 0: no number label
  TALVENPosition position;
  // Empty until place is called; update does not move it.
  std::optional<TALVENPosition> lastTrailPos;
  bool hidden = false;
  float lastVol = 1.0f;
  // At least 0.05 once setLevel has run.
  float ballSize = 1.0f;
  float sphereScale = 1.0f;
  float labelScale = 0.0f;
  // Set by setLevel for numbered objects only, at 0.42 of the ball size above the centre.
  TALVENPosition labelPosition;
  float emission = 0.0f;
  float haloScale = 1.0f;
  bool haloShown = false;
  bool outside = false;
  int updates = 0;  // calls of update()

 private:
  float spread_ = 0.0f;
};

// The main scene's state. Its switches are independent of each other and of the nodes, so hiding
// the objects does not change a node's own hidden flag.
class HeadlessScene : public ShellScene {
 public:
  HeadlessObjectNode* objectNode(const std::string& trackId) override;
  void rebuild(const std::vector<StudioTrack>& rows) override;
  // Destroys the nodes but keeps the selection, the world and the switches.
  void clear() override { objects.clear(); }
  void setSpread(const std::string& trackId, float spread) override;
  void setSelectedLabel(const std::optional<std::string>& trackId) override { selected = trackId; }
  void setObjectsVisible(bool visible) override { objectsVisible = visible; }
  void setGhostTrailsVisible(bool visible) override { pathsVisible = visible; }
  void setShowTrails(bool on) override { trailsVisible = on; }
  void setWorld(std::optional<TALVENSceneNode> room) override { world = std::move(room); }
  void setWorldOpacity(double opacity) override;
  // The track and the pattern are not kept, only that a preview runs.
  void showPreview(const std::string&, const PatternParams&) override { previewRunning = true; }
  void stopPreview() override {
    previewRunning = false;
    // Counts each call, even one made while no preview runs.
    ++previewStops;
  }
  void applyBallSize() override { ++ballSizeApplications; }
  void placeCamera(TALVENPosition eye, TALVENPosition target) override {
    cameraEye = eye;
    cameraTarget = target;
  }

  // Sole owner of the nodes; objectNode lends out raw pointers that end with rebuild or clear.
  std::map<std::string, std::unique_ptr<HeadlessObjectNode>> objects;
  std::optional<std::string> selected;
  std::optional<TALVENSceneNode> world;  // the room under the world container
  bool objectsVisible = true, pathsVisible = true, trailsVisible = true;
  // Follows worldOpacity in setWorldOpacity: true at 0.001 or less.
  bool worldHidden = false;
  double worldOpacity = 1.0;
  bool previewRunning = false;
  int previewStops = 0;
  TALVENPosition cameraEye = kSceneCameraHome, cameraTarget;
  int ballSizeApplications = 0;
};

// The space view's state: a ball for each key, plus the list exactly as it was handed in, since
// the map sorts by key and loses that order.
class HeadlessSpaceScene : public ShellSpaceScene {
 public:
  struct Ball {
    int64_t number = 0;
    TALVENPosition position;  // as handed in (unmirrored)
    float spread = 0.0f;
    float level = 0.0f;
  };
  // Also resets position, spread and level, because the balls are made afresh.
  void rebuildObjects(const std::vector<std::pair<std::string, int64_t>>& list) override;
  void moveObject(const std::string& key, float x, float y, float z) override;
  void updateSpreadHalo(const std::string& key, float spread) override;
  void refreshBallStyle() override { ++styleRefreshes; }
  void selectLabel(const std::optional<std::string>& key) override { selected = key; }
  void updateSpeakerLevels(const std::vector<float>& levels) override { speakerLevels = levels; }

  std::vector<std::pair<std::string, int64_t>> order;  // as last rebuilt
  std::map<std::string, Ball> balls;
  int styleRefreshes = 0;
  std::optional<std::string> selected;  // the labelled ball
  std::vector<float> speakerLevels;      // as last handed in
};

// Levels go straight into the scene's balls, and an unknown key is ignored.
class HeadlessSpaceMonitor : public ShellSpaceMonitor {
 public:
  bool visible() const override { return shown; }
  void moveObject(const std::string& key, float x, float y, float z) override { scene.moveObject(key, x, y, z); }
  void setObjectLevel(const std::string& key, float level) override;
  ShellSpaceScene& space() override { return scene; }

  bool shown = false;
  HeadlessSpaceScene scene;
};

// Holds the camera position that zoom moves.
class HeadlessViewHolder : public ShellViewHolder {
 public:
  void zoom(double factor) override;
  std::optional<TALVENPosition> pointOfView() const override { return eye; }

  // While empty, zoom does nothing and pointOfView returns no position.
  std::optional<TALVENPosition> eye = kSceneCameraHome;
  // Widens zoom's far limit only above 22 / 3, about 7.3.
  double worldHalfExtent = 0.0;  // of the last world build
};
