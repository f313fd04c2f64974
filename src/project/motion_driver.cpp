#include "project/motion_driver.h"

#include "core/scene_point.h"
#include "project/mod_routes.h"
#include "project/motion_position.h"
#include "project/path.h"
#include "project/pattern_motion.h"
#include "project/pattern_store.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr std::string_view spatialObjectType = "spatial_object";
constexpr float audibleVolume = 0.001f;  // a track at or below it is not heard
constexpr float soundingLevel = 0.003f;  // a mixer level above it counts as sounding
constexpr double recentlySounding_s = 0.4;
constexpr float leastShownVolume = 0.02f;  // so that a quiet ball still shows
// Beyond these object counts node moves are not animated and project balls are not pumped.
constexpr int64_t animatedObjectLimit = 256;
constexpr int64_t pumpedObjectLimit = 1024;

}  // namespace

// What holds for every track of one tick.
struct TALVENMotionDriver::Tick {
  MotionScene& scene;
  double time_s;
  double stageBPM;
  double sampleRate;
  int64_t frame;        // transport frame
  double now_s;         // the clock, for when objects last sounded
  bool soloActive;      // some track of the list is solo
  bool monitorVisible;  // the space monitor shows
  bool mainFrozen;      // the main scene stands still while the space monitor shows
  bool editMode;
  bool pumpProjectBalls;  // few enough objects to pump the monitor's balls by level
};

TALVENMotionDriver::TALVENMotionDriver(EditProjectContext context, MotionTransactions& transactions,
                                       MotionSpaceMonitor& spaceMonitor)
    : context_(std::move(context)), transactions_(transactions), spaceMonitor_(spaceMonitor) {}

void TALVENMotionDriver::driveMotion(std::span<const EditTrack> tracks, MotionScene& scene, double time_s,
                                     double stageBPM, double sampleRate) {
  if (!std::isfinite(time_s) || !std::isfinite(sampleRate)) return;
  const EditPlayerState& player = context_.player;
  const int64_t objects = *player.sceneObjectCount;
  const bool monitorVisible = spaceMonitor_.visible();
  Tick tick{
      .scene = scene,
      .time_s = time_s,
      .stageBPM = stageBPM,
      .sampleRate = sampleRate,
      .frame = motionWholeCount(time_s * sampleRate),
      .now_s = std::chrono::duration<double>(context_.clock->now().time_since_epoch()).count(),
      .soloActive = std::ranges::any_of(tracks, &EditTrack::solo),
      .monitorVisible = monitorVisible,
      .mainFrozen = monitorVisible && player.mainFreezeOn->load(std::memory_order_relaxed),
      .editMode = *player.editModeActive,
      .pumpProjectBalls = monitorVisible && objects <= pumpedObjectLimit,
  };

  if (react.reactValuesSnapshot.isFilled())
    react.reactValuesSnapshot(true, snapshot_);
  else
    snapshot_.clear();

  if (const std::optional<double> step_ms = takeFadeStep(time_s * 1000)) react.advanceFades(*step_ms);

  const double rate_hz = std::max(player.visualisationRateHz->load(std::memory_order_relaxed), 15.0);
  transactions_.begin(objects <= animatedObjectLimit ? 0.6 / rate_hz : 0.0);
  monitorLevels_.clear();
  for (const EditTrack& track : tracks) {
    if (track.type != spatialObjectType) continue;
    const bool audible = isAudible(track, tick.soloActive);
    if (!moveTrack(track, audible, tick)) releaseTrack(track, audible, tick);
  }
  transactions_.commit();

  if (!monitorLevels_.empty()) {
    transactions_.begin(0);
    for (const auto& [key, level] : monitorLevels_) spaceMonitor_.setObjectLevel(*key, level);
    transactions_.commit();
  }
  if (monitorVisible && !player.playerSceneObjects->empty()) {
    transactions_.begin(0);
    for (const std::string& key : *player.playerSceneObjects)
      spaceMonitor_.setObjectLevel(key, context_.mixer.level(key).value_or(0.0f));
    transactions_.commit();
  }
}

// Not muted, loud enough by its stored volume (its own without one), and solo
// while some track is.
bool TALVENMotionDriver::isAudible(const EditTrack& track, bool soloActive) const {
  const std::map<std::string, float>& volumes = *context_.player.trackVolumes;
  const auto stored = volumes.find(track.id);
  const float volume = stored != volumes.end() ? stored->second : track.volume;
  return !track.muted && volume > audibleVolume && (!soloActive || track.solo);
}

// Moves the track when something drives it; false when nothing does.
bool TALVENMotionDriver::moveTrack(const EditTrack& track, bool audible, Tick& tick) {
  const EditPlayerState& player = context_.player;
  // A track that is not heard moves only by its reactions or its path.
  const bool patternActive = audible && track.patternOn && track.motionBy == "pattern" && !track.patternID.empty();
  const bool hasLFO = audible && hasLFORoute(track.modRoutes);
  const TALVENLivePaths::Map& paths = context_.livePaths->map();
  const auto path = paths.find(track.id);
  const bool followsPath = path != paths.end();
  if (!*player.motionEnabled || !motionDrivesTrack(track, audible, followsPath)) return false;

  const ClipTime clip = clipTime(track, tick.time_s);
  const int64_t localFrames = motionWholeCount(clip.local_s * tick.sampleRate);
  const float credit = clip.inClip ? kStatefulTickCredit : 0.0f;
  const PatternTempo tempo = patternTempo(track, tick.stageBPM);
  TALVENPatternStore& store = *context_.patterns;

  // The steps of ownMotionPosition, with the reactions between the pattern and the path.
  TALVENPosition position{track.x, track.y, track.z};
  if (patternActive)
    position = patternAt(store, track, track.patternParams, patternCyclePoint(localFrames, tempo, tick.sampleRate), credit);

  std::optional<StepGroupResult> result;
  if (auto evaluated = react.evaluateTriggers(track, track.patternParams, snapshot_, tick.frame, position,
                                              tempo.beats, tick.time_s, tick.stageBPM, tick.sampleRate))
    result = *evaluated;
  if (result) {
    if (patternActive && result->params) {
      // The reactions reshape the pattern: placed again with their parameters
      // (a stateful one takes its steps a second time).
      const PatternTempo reshaped{tempo.bpm, result->speed.value_or(tempo.beats)};
      position = patternAt(store, track, *result->params, patternCyclePoint(localFrames, reshaped, tick.sampleRate), credit);
    } else {
      position = result->pos;
    }
  }
  if (followsPath) position = TALVENPath::position(path->second.loop, path->second.nodes, clip.local_s, tick.stageBPM);
  position = heldWithin(position, motionBound(track.patternParams));

  react.applyRemoteGain(track.id, result);
  react.applyRemoteSpread(track.id, result, track.spread);

  if (hasLFO) position = motionWithModRoutes(track, position, tick.time_s);

  const float level = context_.mixer.level(track.id).value_or(0.0f);
  if (level > soundingLevel) motionLastAudible_.insert_or_assign(track.id, tick.now_s);
  const auto lastAudible = motionLastAudible_.find(track.id);
  const double sounded_s = lastAudible != motionLastAudible_.end() ? lastAudible->second : 0.0;

  if (!tick.mainFrozen) {
    if (MotionObjectNode* node = tick.scene.objectNode(track.id)) {
      const bool shows = tick.now_s - sounded_s < recentlySounding_s || tick.editMode;
      showOnMainScene(*node, track, position, shows ? std::max(track.volume, leastShownVolume) : 0.0f);
    }
  }
  if (tick.monitorVisible) {
    spaceMonitor_.moveObject(track.id, position.x, position.y, position.z);
    if (tick.pumpProjectBalls) monitorLevels_.emplace_back(&track.id, level);
  }

  (*player.trackMotionHeld)[track.id] = true;
  context_.engine.setPosition(track.id, position.x, position.y, position.z);
  motionMovedIDs_.insert(track.id);
  return true;
}

// A track nothing drives: handed back to the engine's keyframes once, hidden
// out of edit mode while it is not heard, and pumped by its level.
void TALVENMotionDriver::releaseTrack(const EditTrack& track, bool audible, Tick& tick) {
  if (motionMovedIDs_.contains(track.id)) {
    (*context_.player.trackMotionHeld)[track.id] = false;
    context_.callbacks.trackMotionReleased(track.id);
    motionMovedIDs_.erase(track.id);
  }
  if (!audible && !tick.editMode) {
    if (MotionObjectNode* node = tick.scene.objectNode(track.id)) {
      applySpreadHalo(*node, track.id);
      node->update(scenePoint({0.0f, 0.0f, 0.0f}), 0.0f);
      node->setOutside(context_.world.isOutside(0.0f, 0.0f, 0.0f).value_or(false));
    }
  }
  if (tick.pumpProjectBalls)
    monitorLevels_.emplace_back(&track.id, audible ? context_.mixer.level(track.id).value_or(0.0f) : 0.0f);
}

// The ball at the position (x mirrored, as the main scene faces the listener)
// with the shown volume, unless its ball is muted or another ball is solo.
void TALVENMotionDriver::showOnMainScene(MotionObjectNode& node, const EditTrack& track, TALVENPosition at,
                                         float shown) const {
  const EditPlayerState& player = context_.player;
  applySpreadHalo(node, track.id);
  const std::set<std::string>& solo = *player.ballSoloTracks;
  if (player.ballMutedTracks->contains(track.id) || (!solo.empty() && !solo.contains(track.id))) shown = 0;
  node.update(scenePoint(at), shown);
  node.setOutside(context_.world.isOutside(at.x, at.y, at.z).value_or(false));
}

// A changed spread reaches the ball and scales its halo; a spread of 0.001 or
// less hides the halo.
void TALVENMotionDriver::applySpreadHalo(MotionObjectNode& node, const std::string& trackId) const {
  const auto spread = context_.player.trackSpreads->find(trackId);
  if (spread == context_.player.trackSpreads->end() || spread->second == node.spread()) return;
  const float s = spread->second;
  node.setSpread(s);
  node.setHalo(std::min(s, 1.0f) + 1.0f, s > 0.001f);
}

std::optional<TALVENPosition> TALVENMotionDriver::motionStartPosition(const EditTrack& track, double stageBPM) {
  if (!track.patternOn) return std::nullopt;
  if (track.motionBy == "path") {
    const TALVENLivePaths::Map& paths = context_.livePaths->map();
    const auto path = paths.find(track.id);
    if (path == paths.end()) return std::nullopt;
    return TALVENPath::position(path->second.loop, path->second.nodes, 0.0, stageBPM);
  }
  if (track.motionBy == "pattern" && !track.patternID.empty())
    return heldWithin(patternAt(*context_.patterns, track, track.patternParams, PatternCyclePoint{}, 0.0f),
                      motionBound(track.patternParams));
  return std::nullopt;
}

void TALVENMotionDriver::resetMotionState() {
  context_.patterns->clear();
  motionMovedIDs_.clear();
  context_.player.trackMotionHeld->clear();
  context_.player.ballMutedTracks->clear();
  context_.player.ballSoloTracks->clear();
  react.resetReactRuntime();
}
