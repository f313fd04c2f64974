/*
 * Builds the fixed parts of the monitor scene once, in the constructor, and replaces the speaker
 * rig on demand. rebuildRig copies the speaker list and lets addSpeaker fill the maps from output
 * channel to box and ring; updateSpeakerLevels then walks the copied list and finds the nodes
 * through those maps, so levels show only once a rig has been built. Guides, objects and trails
 * hang on nodes of their own beside the rig, and a rebuild leaves them alone.
 */
#include "scene3d/rig_space_scene.h"

#include "core/scene_point.h"
#include "scene3d/scene_colors.h"
#include "scene3d/scene_parts.h"
#include "scene3d/shape_mesh.h"

#include <QString>

#include <algorithm>
#include <numbers>

namespace scene3d {

namespace {

// π/2 radians, that is 90 degrees: enough to lay a shape whose axis is y along x or z.
constexpr double kHalfTurn = std::numbers::pi / 2;
constexpr double kRestGlow = 0.05;  // emission of a silent speaker

std::shared_ptr<Node> boxNode(double w, double h, double l, TALVENSceneMaterial m, TALVENVec3 at = {}) {
  auto node = shapeNode(TALVENBoxShape{w, h, l, 0}, {std::move(m)});
  node->setPosition(at);
  return node;
}

TALVENSceneMaterial diffuseOnly(TALVENColor c) {
  TALVENSceneMaterial m;
  m.diffuse = c;
  return m;
}

// The name is put in capitals first and the letters may stand anywhere in it, so "Lfe 2" and "sub
// lfe" count as well.
bool isLFE(const std::string& name) { return QString::fromStdString(name).toUpper().contains(QStringLiteral("LFE")); }

void setUniformSpeakerScale(Node& node, double k) { node.setScale({k, k, k}); }

}  // namespace

RigSpaceScene::RigSpaceScene() : cyan(kAccentCyan), violet(kAccentViolet), pink{1.0, 0.36, 0.62, 1} {
  scene->background = kNightBackground;
  // Bloom so that driven speakers glow; the object tiers switch HDR off above 256 objects.
  cameraNode->camera() = Camera{.wantsHDR = true, .bloomIntensity = 0.8, .bloomThreshold = 0.4,
                                .wantsExposureAdaptation = false};
  // Behind the listener (scene x is the model's x negated): left is drawn on the left.
  cameraNode->setPosition({-3.2, 2.6, -6.2});
  // Aimed after it is placed, since the direction depends on where the camera stands. The point is
  // the one RigSpaceView sets as the target of its camera controller.
  cameraNode->lookAt({0, 0.4, 0});
  const auto& top = scene->root();
  top->addChild(cameraNode);
  buildGrid();
  buildAxes();
  buildFloor();
  top->addChild(objectRoot);
  top->addChild(trailRoot);
  auto ambient = Node::make();
  // Adds 250 / 1000 = 0.25 per channel to Scene::ambientLight, so shaded materials show their
  // diffuse colour dimly and rely on emission to stand out.
  ambient->light() = Light{white(1), 250};
  top->addChild(ambient);
}

void RigSpaceScene::buildGrid() {
  gridNode->setHidden(true);
  scene->root()->addChild(gridNode);
  const auto bar = [](TALVENColor c) { return glowMaterial(withAlpha(c, 0.7)); };
  gridNode->addChild(boxNode(10, 0.012, 0.012, bar(pink)));
  gridNode->addChild(boxNode(0.012, 6, 0.012, bar(cyan)));
  gridNode->addChild(boxNode(0.012, 0.012, 10, bar(violet)));
  const TALVENSceneMaterial line = glowMaterial(white(1, 0.3));
  // Eleven lines each way, one unit apart from −5 to 5.
  for (int i = -5; i <= 5; ++i) {
    gridNode->addChild(boxNode(10, 0.004, 0.004, line, {0, 0, double(i)}));
    gridNode->addChild(boxNode(0.004, 0.004, 10, line, {double(i), 0, 0}));
  }
}

void RigSpaceScene::buildAxes() {
  axisNode->setHidden(true);
  // The cylinder's axis is y at first: −π/2 about z lays it along x, π/2 about x along z. Each
  // axis has the same colour as the grid bar in its direction.
  const auto axis = [this](TALVENColor c, TALVENVec3 euler) {
    TALVENSceneMaterial m = glowMaterial(c);
    m.emissionIntensity = 0.4;
    auto rod = shapeNode(TALVENCylinderShape{.radius = 0.01, .height = 3}, {m});
    rod->setEulerAngles(euler);
    axisNode->addChild(rod);
  };
  axis(pink, {0, 0, -kHalfTurn});
  axis(cyan, {0, 0, 0});
  axis(violet, {kHalfTurn, 0, 0});
  scene->root()->addChild(axisNode);
}

void RigSpaceScene::buildFloor() {
  floorNode->setHidden(true);
  TALVENSceneMaterial faint;
  faint.diffuse = white(1, 0.1);
  faint.emission = white(1, 0.06);
  // One material for all lines: the lines share one geometry.
  auto along = std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{TALVENBoxShape{0.006, 0.006, 8, 0}, {faint}});
  auto across = std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{TALVENBoxShape{8, 0.006, 0.006, 0}, {faint}});
  // Nine positions with two lines each give 18 nodes on two geometries, so a change to a material
  // here would show on all lines of that direction.
  for (int i = -4; i <= 4; ++i) {
    for (const auto& [geometry, at] : {std::pair{along, TALVENVec3{double(i), -1.5, 0}},
                                       std::pair{across, TALVENVec3{0, -1.5, double(i)}}}) {
      auto line = Node::make();
      line->setGeometry(geometry);
      line->setPosition(at);
      floorNode->addChild(line);
    }
  }
  scene->root()->addChild(floorNode);
}

void RigSpaceScene::applyCameraView(std::string_view name) {
  // The 0.001 in z keeps the top and bottom views from looking exactly along y, the up axis, where
  // up no longer tells how the picture is turned.
  static const std::map<std::string_view, TALVENVec3> views{
      {"top", {0, 9, 0.001}}, {"bottom", {0, -9, 0.001}}, {"left", {-9, 0, 0.001}},
      {"right", {9, 0, 0.001}}, {"front", {0, 0, 9}},      {"back", {0, 0, -9}}};
  const auto view = views.find(name);
  if (view == views.end()) return;
  cameraNode->setPosition(view->second);
  cameraNode->lookAt({0, 0, 0});
}

void RigSpaceScene::setWorldOpacity(double opacity) { applyWorldOpacity(*worldNode, opacity); }

// The setting lives on the present nodes alone: rebuildRig makes new boxes that know nothing of
// it, so it has to be applied again after a rebuild. The same goes for the rings.
void RigSpaceScene::setSpeakersVisible(bool visible) {
  for (auto& [channel, box] : speakerNodes) box->setHidden(!visible);
}

void RigSpaceScene::setRingsVisible(bool visible) {
  for (auto& [channel, ring] : ringNodes) ring->setHidden(!visible);
}

std::shared_ptr<Node> RigSpaceScene::buildHead() const {
  auto head = Node::make("head");
  auto skull = shapeNode(TALVENSphereShape{0.15}, {diffuseOnly(white(1, 0.85))});
  // Turns the sphere into half-axes of 0.138, 0.15 and 0.168, longest from front to back.
  skull->setScale({0.92, 1, 1.12});
  head->addChild(skull);
  auto nose = shapeNode(TALVENConeShape{.topRadius = 0, .bottomRadius = 0.035, .height = 0.1},
                        {diffuseOnly({1.0, 0.82, 0.35, 1})});
  nose->setPosition({0, -0.01, 0.17});
  nose->setEulerAngles({kHalfTurn, 0, 0});  // pointing to +z
  head->addChild(nose);
  for (const double side : {-0.145, 0.145}) {
    auto ear = shapeNode(TALVENSphereShape{0.055}, {diffuseOnly(white(1, 0.7))});
    ear->setScale({0.32, 1, 0.72});
    ear->setPosition({side, 0, -0.01});
    head->addChild(ear);
  }
  return head;
}

void RigSpaceScene::rebuildRig(const std::vector<TALVENRigSpeaker>& rigSpeakers) {
  speakers = rigSpeakers;
  const auto& top = scene->root();
  // Collected first and removed afterwards, because removeFromParent changes the child list that
  // the loop is walking.
  std::vector<std::shared_ptr<Node>> old;
  for (const auto& child : top->children())
    if (child->name() == "rig") old.push_back(child);
  for (const auto& rig : old) rig->removeFromParent();
  // The maps share ownership of the old nodes; emptying them lets those nodes go and keeps
  // channels that are absent from the new list from being found.
  speakerNodes.clear();
  ringNodes.clear();
  peaks.clear();

  auto rig = Node::make("rig");
  top->addChild(rig);
  TALVENSceneMaterial wire = diffuseOnly(white(1, 0.5));
  wire.fillMode = TALVENFillMode::lines;
  // Without this the renderer would cull the faces turned away from the camera and part of the
  // wire frame would be missing.
  wire.doubleSided = true;
  auto room = boxNode(5.2, 3.2, 5.2, wire, {0, 0.6, 0});
  room->setName("room");
  rig->addChild(room);
  // The speakers' constraints hold the head only weakly; being a child of the rig is what keeps it
  // alive.
  auto head = buildHead();
  rig->addChild(head);
  for (const TALVENRigSpeaker& speaker : speakers) addSpeaker(*rig, *head, speaker);
}

void RigSpaceScene::addSpeaker(Node& rig, const Node& head, const TALVENRigSpeaker& speaker) {
  const bool lfe = isLFE(speaker.name);
  const double r = lfe ? 0.3 : 0.2;
  // LFE goes before height, so an LFE speaker at y = 1 is still pink. Exactly 0.5 counts as low
  // and gives cyan.
  const TALVENColor colour = lfe ? pink : speaker.y > 0.5f ? violet : cyan;

  TALVENSceneMaterial shell = diffuseOnly(withAlpha(colour, 0.35));
  shell.emission = colour;
  shell.emissionIntensity = kRestGlow;
  // shapeNode makes a geometry for this box alone, so updateSpeakerLevels can change one speaker's
  // emission without touching the others.
  auto box = shapeNode(TALVENBoxShape{r, r, 0.7 * r, 0.02}, {shell});
  const TALVENPosition at = scenePoint({speaker.x, speaker.y, speaker.z});
  box->setPosition({at.x, at.y, at.z});
  LookAtConstraint facing;
  facing.target = head.weak_from_this();
  box->constraint() = facing;
  rig.addChild(box);
  // A channel listed twice keeps both boxes in the rig, but the maps then lead to the later one
  // alone.
  speakerNodes[speaker.channel] = box;

  auto ring = shapeNode(TALVENTorusShape{.ringRadius = 0.9 * r, .pipeRadius = 0.012}, {glowMaterial(colour)});
  // Unseen until a level arrives. As a child of the box the ring also takes on the box's turn and
  // scale.
  ring->setOpacity(0);
  box->addChild(ring);
  ringNodes[speaker.channel] = ring;

  TALVENSceneMaterial ink = diffuseOnly(white(1, 0.7));
  auto label = shapeNode(TALVENTextShape{.text = speaker.name, .fontSize = 3, .extrusionDepth = 0.1,
                                         .weight = TALVENFontWeight::semibold, .monospaced = true},
                         {ink});
  const Bounds box3 = boundsOf(label->geometry()->shape);
  // A pivot half the text's width along x centres the name above the box instead of starting it
  // there.
  label->setPivot({(box3.max.x - box3.min.x) / 2, 0, 0});
  // Font size 3 at this scale comes to 0.09 scene units.
  label->setScale({0.03, 0.03, 0.03});
  label->setPosition({0, r + 0.06, 0});
  // The box is turned to the head, so the label needs a constraint of its own to face the camera.
  label->constraint() = BillboardConstraint{};
  box->addChild(label);
}

void RigSpaceScene::updateSpeakerLevels(const std::vector<float>& levels) {
  for (const TALVENRigSpeaker& speaker : speakers) {
    const int64_t c = speaker.channel;
    const auto box = speakerNodes.find(c);
    const auto ring = ringNodes.find(c);
    // Rest is immediate: the held peak drops to 0 here instead of fading.
    if (levels.empty()) {
      if (box != speakerNodes.end()) {
        firstMaterial(*box->second).emissionIntensity = kRestGlow;
        setUniformSpeakerScale(*box->second, 1);
      }
      if (ring != ringNodes.end()) ring->second->setOpacity(0);
      peaks[c] = 0;
      continue;
    }
    // Channels count from 1 and the list from 0: with 8 levels, channel 8 reads levels[7]. A
    // channel outside the list counts as silent and is not skipped, so its ring still fades out.
    const bool reported = c >= 1 && c <= static_cast<int64_t>(levels.size());
    // Full drive is reached at a level of about 0.167. A level of 0.1 gives 0.6, hence an emission
    // of 1.37 and a scale of 1.21 below.
    const float d = reported ? std::min(levels[size_t(c - 1)] * 6.0f, 1.0f) : 0.0f;
    if (box != speakerNodes.end()) {
      firstMaterial(*box->second).emissionIntensity = 2.2 * d + kRestGlow;
      setUniformSpeakerScale(*box->second, 1 + 0.35 * d);
    }
    const auto held = peaks.find(c);
    // The peak rises at once and loses 6 % per call, not per second: from 1 it is below one half
    // after 12 silent calls. Calling twice in a tick would make it fade twice as fast.
    const float peak = std::max(d, 0.94f * (held != peaks.end() ? held->second : 0.0f));
    peaks[c] = peak;
    if (ring != ringNodes.end()) {
      ring->second->setOpacity(peak);
      // This multiplies with the box's scale: at full drive the ring stands at 1.35 × 1.6 = 2.16
      // times its built size.
      setUniformSpeakerScale(*ring->second, 1 + 0.6 * peak);
    }
  }
}

}  // namespace scene3d
