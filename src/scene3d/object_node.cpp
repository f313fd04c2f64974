#include "scene3d/object_node.h"

#include "core/settings_mirrors.h"
#include "scene3d/scene_colors.h"
#include "scene3d/scene_parts.h"
#include "scene3d/shape_mesh.h"
#include "scene3d/vec_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace scene3d {

namespace {

constexpr float kSilent = 0.001f;  // at or below: the ball hides and draws no trail
constexpr float kBallTrailStep = 0.04f;  // shorter moves leave no segment
constexpr double kBallLabelScale = 0.16, kBallLabelHeight = 0.42;

TALVENVec3 ballVec(TALVENPosition p) { return {p.x, p.y, p.z}; }

// A segment shows for 2.5 s, fades over 1.5 s and then stays, invisible, until
// newer ones push it out.
const Action& trailFade() {
  static const Action fade = Action::sequence({Action::wait(2.5), Action::fadeOut(1.5)});
  return fade;
}

}  // namespace

TALVENSceneObjectNode::TALVENSceneObjectNode(int64_t objectNumber, TALVENColor ownColor, bool trails, bool label,
                                             bool attachHalo)
    : root(Node::make()), color(ownColor), number(objectNumber), showTrail(trails) {
  sphere = std::make_shared<TALVENSceneGeometry>(
      TALVENSceneGeometry{TALVENSphereShape{kBallRadius}, {glowMaterial(color, TALVENLighting::constant)}});
  sphereNode = Node::make();
  sphereNode->setGeometry(sphere);
  root->addChild(sphereNode);

  TALVENSceneMaterial haze;
  haze.diffuse = color;
  haze.lighting = TALVENLighting::constant;
  haze.writesToDepthBuffer = false;
  haloNode = shapeNode(TALVENSphereShape{kBallRadius}, {haze}, "halo");
  haloNode->setOpacity(0.16);
  haloNode->setHidden(true);
  if (attachHalo) root->addChild(haloNode);

  trailRod = std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{
      TALVENCylinderShape{.radius = 0.006, .height = 1}, {glowMaterial(withAlpha(color, 0.5), TALVENLighting::constant)}});

  if (label) makeNumberLabel();
}

TALVENSceneObjectNode::~TALVENSceneObjectNode() = default;

void TALVENSceneObjectNode::removeFromScene() {
  root->removeFromParent();
  trailHolder->removeFromParent();
  trailSegs.clear();
}

void TALVENSceneObjectNode::makeNumberLabel() {
  TALVENSceneMaterial white = glowMaterial(scene3d::white(1), TALVENLighting::constant);
  numberNode = shapeNode(TALVENTextShape{.text = std::to_string(number),
                                         .fontSize = 1.4,
                                         .extrusionDepth = 0,
                                         .weight = TALVENFontWeight::semibold,
                                         .flatness = 0.05},
                         {white});
  // Centred on the node, so the billboard turns it about its middle.
  const Bounds box = boundsOf(numberNode->geometry()->shape);
  numberNode->setPivot({(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, 0});
  numberNode->setScale({kBallLabelScale, kBallLabelScale, kBallLabelScale});
  numberNode->setPosition({0, kBallLabelHeight, 0});
  numberNode->constraint() = BillboardConstraint{};
  root->addChild(numberNode);
}

void TALVENSceneObjectNode::setHalo(float scale, bool shown) {
  haloNode->setScale({scale, scale, scale});
  haloNode->setHidden(!shown);
}

void TALVENSceneObjectNode::applyHalo() {
  if (spread_ > kSilent)
    setHalo(1 + std::min(spread_, 1.0f), true);
  else
    haloNode->setHidden(true);
}

void TALVENSceneObjectNode::sizeBy(float ballSize) {
  const double s = std::max(ballSize, 0.05f);
  const double v = std::clamp(lastVol, 0.0f, 1.0f);
  const double k = (0.12 + 0.22 * v) * s / kBallRadius;
  sphereNode->setScale({k, k, k});
  if (numberNode) {
    numberNode->setScale({kBallLabelScale * s, kBallLabelScale * s, kBallLabelScale * s});
    numberNode->setPosition({0, kBallLabelHeight * s, 0});
  }
}

void TALVENSceneObjectNode::applySize() { sizeBy(ballScaleMain.load(std::memory_order_relaxed)); }

void TALVENSceneObjectNode::setLevel(float volume, float ballSize) {
  root->setHidden(volume <= kSilent);
  lastVol = volume;
  sizeBy(ballSize);
  sphere->materials.front().emissionIntensity = 0.9 * volume + 0.35;
}

void TALVENSceneObjectNode::place(TALVENPosition position) {
  root->removeAllActions();
  root->setPosition(ballVec(position));
  lastTrailPos = position;
}

void TALVENSceneObjectNode::update(TALVENPosition position, float volume) {
  // A glide the editable view started would pull the ball back.
  root->removeAction("pos");
  root->setPosition(ballVec(position));
  applyHalo();
  setLevel(volume, ballScaleMain.load(std::memory_order_relaxed));
  if (showTrail && volume > kSilent) addTrailSegment(position);
}

void TALVENSceneObjectNode::addTrailSegment(TALVENPosition p) {
  if (lastTrailPos) {
    const TALVENPosition q = *lastTrailPos;
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > kBallTrailStep) keepTrailSegment(q, p, d);
  }
  lastTrailPos = p;
}

void TALVENSceneObjectNode::keepTrailSegment(TALVENPosition from, TALVENPosition to, double length) {
  Node* stage = root->parent();
  if (!stage) return;  // the group has left the scene
  if (trailHolder->parent() != stage) stage->addChild(trailHolder);
  // A segment appears where it is drawn, never gliding there inside the tick's transaction.
  Transaction still(0);
  std::shared_ptr<Node> segment;
  if (trailSegs.size() == kTrailSegmentsKept) {
    // The oldest leaves the scene; its node comes back as the newest, so a
    // steady trail costs no allocation.
    segment = std::move(trailSegs.front());
    trailSegs.pop_front();
    segment->removeFromParent();
    segment->removeAllActions();
    segment->setOpacity(1);
  } else {
    segment = Node::make();
    segment->setGeometry(trailRod);
  }
  segment->setScale({1, length, 1});
  placeRod(*segment, ballVec(from), ballVec(to));
  segment->runAction(trailFade());
  trailHolder->addChild(segment);
  trailSegs.push_back(std::move(segment));
}

void TALVENSceneObjectNode::setOutside(bool isOutside) {
  if (isOutside == outside) return;
  outside = isOutside;
  TALVENSceneMaterial& ball = sphere->materials.front();
  ball.diffuse = ball.emission = outside ? kWarningRed : color;
  if (outside && !warnRing) {
    // The ring lies in its own x-y plane under a billboard, so the viewer
    // always sees it round the ball rather than edge on.
    auto torus = shapeNode(TALVENTorusShape{.ringRadius = 0.3, .pipeRadius = 0.018},
                           {glowMaterial(kWarningRed, TALVENLighting::constant)});
    torus->setEulerAngles({std::numbers::pi / 2, 0, 0});
    warnRing = Node::make();
    warnRing->constraint() = BillboardConstraint{};
    warnRing->addChild(torus);
    root->addChild(warnRing);
  }
  if (warnRing) warnRing->setHidden(!outside);
}

void TALVENSceneObjectNode::setShowTrail(bool on) {
  showTrail = on;
  if (!on) lastTrailPos.reset();
}

}  // namespace scene3d
