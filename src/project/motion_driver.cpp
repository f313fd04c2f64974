#include "project/motion_driver.h"

#include "core/package_project_form.h"
#include "core/scene_point.h"
#include "project/mod_routes.h"
#include "project/path.h"
#include "project/pattern_catalogue.h"
#include "project/pattern_figures.h"
#include "project/pattern_store.h"
#include "project/stateful_pattern.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr std::string_view spatialObjectType = "spatial_object";
constexpr float audibleVolume = 0.001f;  // a track at or below it is not heard
constexpr float soundingLevel = 0.003f;  // a mixer level above it counts as sounding
constexpr double recentlySounding_s = 0.4;
constexpr float leastShownVolume = 0.02f;  // so that a quiet ball still shows
// Stateful generators are credited one tick of the default 30 Hz while the clip plays.
constexpr float statefulCredit = 0.033333335f;
// Beyond these object counts node moves are not animated and project balls are not pumped.
constexpr int64_t animatedObjectLimit = 256;
constexpr int64_t pumpedObjectLimit = 1024;

// The whole part of a count as the integer it is kept in. Values beyond ±2^62
// are held there and a value that is no number counts 0, so the conversion is
// always defined.
int64_t wholeCount(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::trunc(std::clamp(value, -0x1p62, 0x1p62)));
}

struct Tempo {
  double bpm;
  double beats;  // beats per pattern cycle
};

Tempo tempoOf(const EditTrack& track, double stageBPM) {
  if (track.bpmSource == "own") return {track.ownBPM, track.patternBeats};
  if (track.bpmSource == "seconds") return {60.0 / track.loopSeconds, 1.0};
  return {stageBPM, track.patternBeats};
}

// Where a clip's frame lies in the pattern: the phase of the cycle, and the
// whole beats since the clip start. A beat or cycle that is no usable length
// (a tempo of 0, or an infinite one from a loop of 0 s) gives phase 0 and beat 0.
struct CyclePoint {
  float phase = 0;
  int64_t beatIndex = 0;
};

CyclePoint cyclePoint(int64_t localFrames, Tempo tempo, double sampleRate) {
  const auto usable = [](double frames) { return std::isfinite(frames) && frames > 0; };
  const double beatFrames = 60.0 / tempo.bpm * sampleRate;
  const double cycleFrames = beatFrames * tempo.beats;
  CyclePoint point;
  if (usable(cycleFrames))
    point.phase = static_cast<float>(std::fmod(static_cast<double>(localFrames), cycleFrames) / cycleFrames);
  if (usable(beatFrames)) point.beatIndex = wholeCount(static_cast<double>(localFrames) / beatFrames);
  return point;
}

// The track's pattern at a point of its cycle; a stateful pattern advances by the credit.
TALVENPosition patternAt(TALVENPatternStore& store, const EditTrack& track, const PatternParams& params,
                         CyclePoint point, float credit) {
  if (isStatefulPattern(track.patternID))
    return advanceStatefulPattern(store, track.id, track.patternID, params, point.beatIndex, credit);
  const TALVENResolvedPattern resolved = resolvePattern(track.patternID, params);
  return patternPosition(resolved.id, resolved.params, point.phase);
}

TALVENPosition heldWithin(TALVENPosition p, float bound) {
  const auto hold = [bound](float v) { return std::min(std::max(v, -bound), bound); };
  return {hold(p.x), hold(p.y), hold(p.z)};
}

// Every driven position stays within the pattern's radius, but never less than 1.
float motionBound(const PatternParams& params) { return std::max(1.0f, params.radius); }

// The track's time inside its clip: the clip's start before it, its end after it.
struct ClipTime {
  double local_s;
  bool inClip;
};

ClipTime clipTime(const EditTrack& track, double time_s) {
  const double clipEnd = talvenClipEnd(track.startOffset, track.trimStart, track.trimEnd, track.duration);
  if (time_s >= track.startOffset) return {std::min(time_s, clipEnd) - track.startOffset, time_s <= clipEnd};
  return {std::min(track.startOffset, clipEnd) - track.startOffset, false};
}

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
      .frame = wholeCount(time_s * sampleRate),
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
  if (!*player.motionEnabled || !track.patternOn || !(patternActive || hasLFO || track.reactive || followsPath))
    return false;

  const ClipTime clip = clipTime(track, tick.time_s);
  const int64_t localFrames = wholeCount(clip.local_s * tick.sampleRate);
  const float credit = clip.inClip ? statefulCredit : 0.0f;
  const Tempo tempo = tempoOf(track, tick.stageBPM);
  TALVENPatternStore& store = *context_.patterns;

  TALVENPosition position{track.x, track.y, track.z};
  if (patternActive)
    position = patternAt(store, track, track.patternParams, cyclePoint(localFrames, tempo, tick.sampleRate), credit);

  std::optional<StepGroupResult> result;
  if (auto evaluated = react.evaluateTriggers(track, track.patternParams, snapshot_, tick.frame, position,
                                              tempo.beats, tick.time_s, tick.stageBPM, tick.sampleRate))
    result = *evaluated;
  if (result) {
    if (patternActive && result->params) {
      // The reactions reshape the pattern: placed again with their parameters
      // (a stateful one takes its steps a second time).
      const Tempo reshaped{tempo.bpm, result->speed.value_or(tempo.beats)};
      position = patternAt(store, track, *result->params, cyclePoint(localFrames, reshaped, tick.sampleRate), credit);
    } else {
      position = result->pos;
    }
  }
  if (followsPath) position = TALVENPath::position(path->second.loop, path->second.nodes, clip.local_s, tick.stageBPM);
  position = heldWithin(position, motionBound(track.patternParams));

  react.applyRemoteGain(track.id, result);
  react.applyRemoteSpread(track.id, result, track.spread);

  if (hasLFO) {
    const TLVModOffsets o = evaluateModRoutes(track.modRoutes, tick.time_s, track.modLFOHz, hashPhase(track.id));
    position = heldWithin({position.x + o.x, position.y + o.y, position.z + o.z}, 1.0f);
  }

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
    return heldWithin(patternAt(*context_.patterns, track, track.patternParams, CyclePoint{}, 0.0f),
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
