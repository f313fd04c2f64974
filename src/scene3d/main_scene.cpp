/*
 * Builds the fixed stage once in the constructor, then keeps the changing content in two separate
 * places: object groups in `objects`, keyed by track id, and the room under worldNode. rebuild
 * empties and refills the groups from the track list, using the spreads, trail flag and label
 * limit in force at that moment. Later calls either look up one group by id or walk the whole map.
 * Room and objects can each be replaced without touching the other.
 */
#include "scene3d/main_scene.h"

#include "app/colors.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "scene3d/ball_colors.h"
#include "scene3d/import.h"
#include "scene3d/scene_colors.h"
#include "scene3d/scene_parts.h"

#include <QString>

#include <numbers>

namespace scene3d {

TALVENScene::TALVENScene() { setupScene(); }

TALVENScene::~TALVENScene() = default;

Camera TALVENScene::lens() {
  return Camera{.zNear = 0.05, .zFar = 500, .wantsHDR = true, .bloomIntensity = 1.1, .bloomThreshold = 0.25,
                .bloomBlurRadius = 14, .wantsExposureAdaptation = false};
}

void TALVENScene::setupScene() {
  scene->background = kNightBackground;
  const auto& top = scene->root();

  cameraNode = Node::make();
  cameraNode->camera() = lens();
  // The position goes first because lookAt measures its direction from it; placeCamera keeps the
  // same order.
  cameraNode->setPosition(cameraEye);
  cameraNode->lookAt(cameraTarget);
  top->addChild(cameraNode);

  auto ambient = Node::make();
  // Intensity 1000 gives a factor of 1, so lit materials take 0.18 of their diffuse colour from
  // this light.
  ambient->light() = Light{white(0.18), 1000};
  top->addChild(ambient);

  addListener();
  addAxes();
  addRings();
  // The holder goes in empty and stays; setWorld swaps its children.
  top->addChild(worldNode);
}

void TALVENScene::addListener() {
  TALVENSceneMaterial head;
  head.diffuse = white(0.85);
  head.emission = white(0.55);
  auto listener = shapeNode(TALVENSphereShape{0.12}, {head});
  TALVENSceneMaterial tip;
  tip.diffuse = white(0.7);
  tip.emission = white(0.4);
  auto nose = shapeNode(TALVENConeShape{.topRadius = 0, .bottomRadius = 0.05, .height = 0.18}, {tip});
  nose->setEulerAngles({std::numbers::pi / 2, 0, 0});  // the cone's tip to +z
  nose->setPosition({0, 0, 0.18});
  listener->addChild(nose);
  scene->root()->addChild(listener);
}

void TALVENScene::addAxes() {
  addLine({-3, 0, 0}, {3, 0, 0}, withAlpha(kAccentPink, 0.5));
  addLine({0, -2, 0}, {0, 2, 0}, withAlpha(kAccentCyan, 0.45));
  addLine({0, 0, -3}, {0, 0, 3}, withAlpha(kAccentViolet, 0.5));
  auto arrow = shapeNode(TALVENConeShape{.topRadius = 0, .bottomRadius = 0.12, .height = 0.34},
                         {glowMaterial(withAlpha(kAccentViolet, 0.9), TALVENLighting::constant)});
  arrow->setEulerAngles({std::numbers::pi / 2, 0, 0});
  arrow->setPosition({0, 0, 3.15});
  scene->root()->addChild(arrow);
}

void TALVENScene::addLine(TALVENVec3 from, TALVENVec3 to, TALVENColor color) {
  scene->root()->addChild(rodNode(from, to, 0.006, glowMaterial(color)));
}

void TALVENScene::addRings() {
  TALVENSceneMaterial faint;
  faint.diffuse = white(1, 0.06);
  faint.emission = white(0.5, 0.05);
  for (const double radius : {1.0, 2.0, 3.0})
    scene->root()->addChild(shapeNode(TALVENTorusShape{.ringRadius = radius, .pipeRadius = 0.004}, {faint}));
}

bool TALVENScene::numbersShown() const {
  // Relaxed is enough for a lone number that guards no other data. A limit of 0 or less turns the
  // labels off; with a limit of 50, 50 objects are labelled and 51 get none.
  const int64_t limit = labelLimitCount.load(std::memory_order_relaxed);
  return limit > 0 && limit >= sceneObjectCount;
}

TALVENScene::ObjectNode* TALVENScene::objectNode(const std::string& trackId) {
  const auto it = objects.find(trackId);
  return it == objects.end() ? nullptr : it->second.get();
}

void TALVENScene::rebuild(const std::vector<StudioTrack>& tracks) {
  clear();
  // Must be set before numbersShown, which compares against it. All rows count, so 300 rows with
  // 10 spatial ones still pass the limit of 256 and turn `rich` off.
  sceneObjectCount = static_cast<int64_t>(tracks.size());
  const bool numbers = numbersShown();
  const bool rich = sceneObjectCount <= kRichObjectLimit;
  cameraNode->camera()->wantsHDR = rich;
  for (const StudioTrack& track : tracks) {
    if (track.type != "spatial_object") continue;
    const TALVENColor color = sceneColor(objectColor(QString::fromStdString(track.id), static_cast<int>(track.number)));
    auto node = std::make_unique<ObjectNode>(track.number, color, showTrails, numbers, rich);
    node->root->setName(track.id);
    const auto spread = trackSpreads.find(track.id);
    node->setSpread(spread != trackSpreads.end() ? spread->second : 0.0f);
    node->applyHalo();
    scene->root()->addChild(node->root);
    // Comes last, since the move leaves `node` empty.
    objects[track.id] = std::move(node);
  }
}

void TALVENScene::clear() {
  // The trail segments stand beside the groups, so they go with them here.
  for (auto& [id, node] : objects) node->removeFromScene();
  objects.clear();
}

void TALVENScene::setSpread(const std::string& trackId, float spread) {
  // An id without a group, such as a track of another type, is ignored.
  if (ObjectNode* node = objectNode(trackId)) {
    node->setSpread(spread);
    node->applyHalo();
  }
}

void TALVENScene::setSelectedLabel(const std::optional<std::string>& trackId) {
  // The old label is hidden only if the selection was what showed it: when all numbers are shown
  // it stays, and selecting the same track again changes nothing.
  if (selectedLabelID && selectedLabelID != trackId && !numbersShown())
    if (ObjectNode* previous = objectNode(*selectedLabelID); previous && previous->numberNode)
      previous->numberNode->setHidden(true);
  // Remembered even when selected labels are off or the track has no group, so the next call knows
  // which label to hide.
  selectedLabelID = trackId;
  if (!labelSelectedOn.load(std::memory_order_relaxed) || !trackId) return;
  if (ObjectNode* node = objectNode(*trackId)) {
    // A group may have no label yet, so one is made on first selection and reused after that.
    if (!node->numberNode) node->makeNumberLabel();
    node->numberNode->setHidden(false);
  }
}

void TALVENScene::setWorld(std::optional<TALVENSceneNode> room) {
  while (!worldNode->children().empty()) worldNode->children().back()->removeFromParent();
  if (room) worldNode->addChild(importSceneNode(*room));
}

void TALVENScene::setWorldOpacity(double opacity) { applyWorldOpacity(*worldNode, opacity); }

void TALVENScene::setObjectsVisible(bool visible) {
  for (auto& [id, node] : objects) node->root->setHidden(!visible);
}

namespace {
void showGhostTrails(Node& node, bool visible) {
  for (const auto& child : node.children()) {
    // A match does not end the walk: the children of a ghost trail are searched as well.
    if (child->name() == "ghostTrail") child->setHidden(!visible);
    showGhostTrails(*child, visible);
  }
}
}  // namespace

void TALVENScene::setGhostTrailsVisible(bool visible) { showGhostTrails(*scene->root(), visible); }

void TALVENScene::setShowTrails(bool on) {
  // Kept for groups that rebuild makes later; the loop brings the present ones into line.
  showTrails = on;
  for (auto& [id, node] : objects) node->setShowTrail(on);
}

void TALVENScene::applyBallSize() {
  Transaction batch(0);
  for (auto& [id, node] : objects) node->applySize();
}

void TALVENScene::placeCamera(TALVENPosition eye, TALVENPosition target) {
  cameraEye = {eye.x, eye.y, eye.z};
  cameraTarget = {target.x, target.y, target.z};
  cameraNode->setPosition(cameraEye);
  cameraNode->lookAt(cameraTarget);
}

}  // namespace scene3d
