// The object balls of the space monitor's scene: what every player of the
// program draws there, and the rules by which balls pump, trail and hide.
#include "app/colors.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "mixer/voice_mixer.h"
#include "scene3d/ball_colors.h"
#include "scene3d/rig_space_scene.h"
#include "scene3d/scene_colors.h"
#include "scene3d/scene_parts.h"
#include "scene3d/shape_mesh.h"
#include "scene3d/vec_math.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace scene3d {

namespace {

constexpr double kBallRadius = 0.11, kRigLabelScale = 0.04, kRigLabelHeight = 0.18;
constexpr double kRigTrailStep = 0.04;     // shorter moves draw no segment
constexpr double kTrailFade_s = 1.7;
constexpr float kSpreadShown = 0.001f;     // a spread above this shows the halo
constexpr float kSilentLevel = 0.000001f;  // at or below: pump value 0

// The floor of 0.05 keeps balls and labels from shrinking to nothing, whatever the setting holds.
double ballSize() { return std::max(double(ballScaleSpace.load(std::memory_order_relaxed)), 0.05); }

// The ball must have a geometry, and it must be a sphere: std::get throws for another shape.
TALVENSphereShape& sphereOf(Node& ball) { return std::get<TALVENSphereShape>(ball.geometry()->shape); }

void paint(Node& ball, TALVENColor colour) {
  TALVENSceneMaterial& material = firstMaterial(ball);
  material.diffuse = colour;
  material.emission = colour;
}

void setUniformObjectScale(Node& node, double k) { node.setScale({k, k, k}); }

// All or nothing: a limit of 50 labels 50 objects, but none of 51. A limit below 1 turns the
// labels off.
bool labelsForAll(int64_t count) {
  const int64_t limit = labelLimitCount.load(std::memory_order_relaxed);
  return limit >= 1 && limit >= count;
}

// The pump value of a linear level: 0 at −54 dB and below, 1 at 0 dB and above,
// on a curve of the ball level exponent.
float pumpValue(float level) {
  // Level 0.1 is −20 dB, so b = 34 / 54 ≈ 0.63; an exponent of 2 makes that about 0.40. Silent
  // levels skip the logarithm, which has no finite value at 0, and the exponent is held at 0.1 or
  // more.
  double b = 0;
  if (level > kSilentLevel) b = std::clamp((20 * std::log10(double(level)) + 54) / 54, 0.0, 1.0);
  return float(std::pow(b, std::max(double(ballLevelExponent), 0.1)));
}

}  // namespace

TALVENColor RigSpaceScene::restColor(const std::string& id) const {
  const auto own = objColors.find(id);
  return deckObjectColor(id, own == objColors.end() ? cyan : own->second, 0);
}

// An empty solo set means no solo is active. The auditioned object shows even when it is muted or
// left out of the solo.
bool RigSpaceScene::ballShown(const std::string& id) const {
  return (!ballMutedTracks.contains(id) && (ballSoloTracks.empty() || ballSoloTracks.contains(id))) || id == auditionID;
}

// The label becomes a child of the ball, so it moves, scales and fades with it, while its
// billboard constraint replaces the ball's rotation.
std::shared_ptr<Node> RigSpaceScene::makeNumberLabel(Node& ball, int64_t number) const {
  TALVENSceneMaterial white;
  white.diffuse = scene3d::white(1);
  white.lighting = TALVENLighting::constant;
  auto label = shapeNode(
      TALVENTextShape{.text = std::to_string(number), .fontSize = 3, .extrusionDepth = 0, .weight = TALVENFontWeight::bold},
      {white});
  // Centred on the ball, so that the billboard turns it about its middle.
  const Bounds box = boundsOf(label->geometry()->shape);
  label->setPivot({(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, 0});
  const double s = ballSize();
  setUniformObjectScale(*label, kRigLabelScale * s);
  label->setPosition({0, kRigLabelHeight * s, 0});
  label->constraint() = BillboardConstraint{};
  ball.addChild(label);
  return label;
}

void RigSpaceScene::rebuildObjects(const std::vector<std::pair<std::string, int64_t>>& objects) {
  // The same set of ids (whatever the order or numbers) keeps everything: the
  // players rebuild on every refresh, and this costs only the comparison.
  if (objects.size() >= objBalls.size()) {
    // The views point into the ids of `objects`, which outlives the set. Duplicate ids collapse
    // here, so the distinct count is what gets compared with the balls.
    std::unordered_set<std::string_view> ids;
    ids.reserve(objects.size());
    for (const auto& [id, number] : objects) ids.insert(id);
    // Equal counts and every ball's id present together mean that the sets are the same.
    if (ids.size() == objBalls.size() &&
        std::ranges::all_of(objBalls, [&](const auto& ball) { return ids.contains(ball.first); }))
      return;
  }

  const auto n = int64_t(objects.size());
  sceneObjectCount = n;
  cameraNode->camera()->wantsHDR = n <= kRichObjectLimit;
  // The two roots join the scene with the first rebuild that gets this far and stay there; later
  // rebuilds change just their children.
  if (!objectRoot->parent()) {
    scene->root()->addChild(objectRoot);
    scene->root()->addChild(trailRoot);
  }
  // The number labels are children of the balls and leave the scene with them, so their map only
  // has to be cleared below.
  for (auto& [id, ball] : objBalls) {
    ball->removeAllActions();
    ball->removeFromParent();
  }
  // Removing a segment changes the list being read, so the last one is taken until none is left.
  // The local copy keeps the segment alive while it detaches itself.
  while (!trailRoot->children().empty()) {
    const auto segment = trailRoot->children().back();
    segment->removeAllActions();
    segment->removeFromParent();
  }
  for (auto& [id, halo] : objHalos) halo->removeFromParent();
  objHalos.clear();
  objBalls.clear();
  objLastPos.clear();
  objColors.clear();
  objColorKey.clear();
  objLabels.clear();
  objNumbers.clear();
  objVN.clear();
  selectedLabelID.reset();
  if (n == 0) return;

  const double radius = kBallRadius * ballSize();
  const bool labelled = labelsForAll(n);
  for (const auto& [id, number] : objects) {
    const TALVENColor base = sceneColor(objectColor(QString::fromStdString(id), int(number)));
    auto ball = shapeNode(TALVENSphereShape{radius}, {glowMaterial(deckObjectColor(id, base, 0), TALVENLighting::constant)});
    // Kept for unlabelled objects as well: selectLabel reads the number when it makes a label
    // later.
    objNumbers[id] = number;
    if (number >= 1 && labelled) objLabels[id] = makeNumberLabel(*ball, number);
    objectRoot->addChild(ball);
    objBalls[id] = ball;
    // The halo sits beside the ball under objectRoot, not inside it, so the ball's pumping scale
    // and opacity do not reach it; its position has to be copied over instead.
    if (n <= kRichObjectLimit) {
      TALVENSceneMaterial haze;
      haze.diffuse = base;
      haze.lighting = TALVENLighting::constant;
      // Without depth writes the haze does not cover the ball inside it or whatever is drawn
      // behind it later.
      haze.writesToDepthBuffer = false;
      auto halo = shapeNode(TALVENSphereShape{radius}, {haze}, "halo");
      halo->setOpacity(0.16);
      halo->setHidden(true);
      objectRoot->addChild(halo);
      objHalos[id] = halo;
    }
    const auto spread = trackSpreads.find(id);
    // Comes after the ball and halo are in their maps, since updateSpreadHalo looks up both and
    // does nothing if one is missing.
    updateSpreadHalo(id, spread == trackSpreads.end() ? 0.0f : spread->second);
    objColors[id] = base;
  }
}

void RigSpaceScene::refreshBallStyle() {
  // Dropping the remembered colour keys and pump steps makes the next setObjectLevel apply its
  // values again; otherwise an unchanged level would return early and leave the rest style set
  // here.
  objColorKey.clear();
  objVN.clear();
  const double radius = kBallRadius * ballSize();
  for (auto& [id, ball] : objBalls) {
    sphereOf(*ball).radius = radius;
    setUniformObjectScale(*ball, 1);
    ball->setOpacity(1);
    paint(*ball, restColor(id));
  }
}

void RigSpaceScene::moveObject(const std::string& id, float x, float y, float z) {
  const auto found = objBalls.find(id);
  if (found == objBalls.end()) return;
  // The scene's x axis runs opposite to the incoming one: x 2 is drawn at −2. placeMoveHandle
  // mirrors in the same way.
  const TALVENVec3 p{-double(x), y, z};
  found->second->setPosition(p);

  const auto spread = trackSpreads.find(id);
  if (spread != trackSpreads.end() && spread->second > kSpreadShown) {
    // Called on every move, because this is what carries the visible halo along with the ball.
    updateSpreadHalo(id, spread->second);
  } else if (const auto halo = objHalos.find(id); halo != objHalos.end()) {
    halo->second->setHidden(true);
  }

  // Hidden trails still move the origin, so switching them on draws no jump.
  const auto last = objLastPos.find(id);
  // The first move after a rebuild finds no last position and draws nothing. The distance is
  // measured from the previous call, so a move of 0.05 draws a segment and one of 0.03 does not.
  if (ballShown(id) && !trailRoot->hidden() && last != objLastPos.end() && length(p - last->second) > kRigTrailStep)
    addTrailSegment(last->second, p);
  objLastPos[id] = p;
}

void RigSpaceScene::addTrailSegment(TALVENVec3 from, TALVENVec3 to) {
  auto segment = rodNode(from, to, 0.006, glowMaterial(withAlpha(cyan, 0.5), TALVENLighting::constant));
  trailRoot->addChild(segment);
  segment->runAction(Action::fadeOut(kTrailFade_s));
  // Faded segments stay until the cap pushes them out, oldest first.
  if (trailRoot->children().size() > kTrailSegmentLimit) trailRoot->children().front()->removeFromParent();
}

// Applies a track's level to its ball in stages, each of which can end the call: visibility first,
// then the pump step, which drives scale and opacity, and last the colour. The early returns keep
// frequent level updates cheap.
void RigSpaceScene::setObjectLevel(const std::string& id, float level) {
  const auto found = objBalls.find(id);
  if (found == objBalls.end()) return;
  Node& ball = *found->second;
  if (!ballShown(id)) {
    ball.setHidden(true);
    return;
  }
  ball.setHidden(false);

  const float f = pumpValue(level);
  // With this many objects the level stops driving the look, but the mute, solo and audition
  // visibility above has already been applied.
  if (sceneObjectCount >= kPumpObjectLimit) return;
  const int steps = sceneObjectCount <= kRichObjectLimit ? 24 : 8;
  // Rounds to the nearest step, so small changes cost nothing: with 24 steps 0.51 becomes 12/24 =
  // 0.5, the same as 0.5 itself, while 0.53 becomes 13/24. Larger scenes use 8 coarser steps.
  const float q = float(std::floor(double(f) * steps + 0.5) / steps);
  if (const auto vn = objVN.find(id); vn != objVN.end() && vn->second == q) return;
  objVN[id] = q;

  const bool playing = TALVENVoiceMixer::shared().isPlaying.load(std::memory_order_relaxed);
  // The scale runs from 0.55 to 1.45 and the opacity from 0.12 to 1; a pump value of 0.5 gives 1.0
  // and 0.56. Without playback both rest at 1.
  setUniformObjectScale(ball, playing && deckObjectPumps(id) && sceneObjectCount <= kRichObjectLimit ? 0.55 + 0.9 * f : 1);
  ball.setOpacity(playing ? 0.12 + 0.88 * f : 1);

  // The material is repainted only when the key differs from the one last painted, even if the
  // pump step has moved on.
  std::string key = deckObjectColorKey(id, f);
  if (const auto held = objColorKey.find(id); held != objColorKey.end() && held->second == key) return;
  objColorKey[id] = std::move(key);
  const auto own = objColors.find(id);
  paint(ball, deckObjectColor(id, own == objColors.end() ? cyan : own->second, f));
}

void RigSpaceScene::applyBallSize() {
  const double s = ballSize();
  for (auto& [id, ball] : objBalls) {
    sphereOf(*ball).radius = kBallRadius * s;
    // Unlabelled balls have no children. The number label is the one child this code gives a ball,
    // so the first child is taken as the label.
    if (ball->children().empty()) continue;
    Node& label = *ball->children().front();
    setUniformObjectScale(label, kRigLabelScale * s);
    label.setPosition({0, kRigLabelHeight * s, 0});
  }
}

void RigSpaceScene::updateSpreadHalo(const std::string& id, float spread) {
  const auto halo = objHalos.find(id);
  const auto ball = objBalls.find(id);
  if (halo == objHalos.end() || ball == objBalls.end()) return;
  if (spread > kSpreadShown) {
    halo->second->setPosition(ball->second->position());
    // The halo grows with the spread up to twice its size: 0.5 gives 1.5, and 1 or more gives 2.
    setUniformObjectScale(*halo->second, 1 + std::min(spread, 1.0f));
    halo->second->setHidden(false);
  } else {
    halo->second->setHidden(true);
  }
}

void RigSpaceScene::selectLabel(const std::optional<std::string>& id) {
  // The previous label is hidden rather than removed, so selecting that object again reuses it.
  // When all objects are labelled it stays visible.
  if (selectedLabelID && selectedLabelID != id && !labelsForAll(sceneObjectCount))
    if (const auto old = objLabels.find(*selectedLabelID); old != objLabels.end()) old->second->setHidden(true);
  selectedLabelID = id;
  if (!labelSelectedOn.load(std::memory_order_relaxed) || !id) return;
  const auto ball = objBalls.find(*id);
  const auto number = objNumbers.find(*id);
  if (ball == objBalls.end() || number == objNumbers.end() || number->second < 1) return;
  // The lookup adds an empty entry when there is none, and the reference lets the new label fill
  // it. The checks above come first so that no empty entry is left behind.
  auto& label = objLabels[*id];
  if (!label) label = makeNumberLabel(*ball->second, number->second);
  label->setHidden(false);
}

void RigSpaceScene::highlightAudition(const std::string& id, float r, float g, float b) {
  // Set first, so that ballShown lets the auditioned ball through on later level updates; the
  // others are dimmed to 0.18 but keep their colours.
  auditionID = id;
  const TALVENColor colour{r, g, b, 1};
  for (auto& [key, ball] : objBalls) {
    if (key != id) {
      ball->setOpacity(0.18);
      continue;
    }
    paint(*ball, colour);
    firstMaterial(*ball).emissionIntensity = 1.6;
    ball->setOpacity(1);
    ball->setHidden(false);
  }
}

void RigSpaceScene::clearAudition() {
  // From here on ballShown follows mute and solo again. A ball shown just for the audition is
  // hidden by its next setObjectLevel, not by this call.
  auditionID.clear();
  for (auto& [id, ball] : objBalls) {
    ball->setOpacity(1);
    paint(*ball, restColor(id));
    firstMaterial(*ball).emissionIntensity = 1;
  }
}

void RigSpaceScene::placeMoveHandle(TALVENPosition position, MakeHandle make, FitStem fitStem) {
  // The handle is made on the first call and reused afterwards; its stem is fitted to the height
  // on every call, since that changes with the position.
  if (!moveHandle) {
    moveHandle = make();
    scene->root()->addChild(moveHandle);
  }
  moveHandle->setPosition({-double(position.x), position.y, position.z});
  fitStem(*moveHandle, position.y);
}

}  // namespace scene3d
