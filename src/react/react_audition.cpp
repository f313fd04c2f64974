/*
 * Plays one object's file alone and works out its reaction from the player's position. A start
 * ends any earlier rehearsal, checks the file, publishes the new state, loads the player and
 * begins the frame timer. Each frame looks the track up again, derives a position and hands it to
 * the scene slot and the player. The bus and scene state are borrowed references, which a stop
 * empties together with the reactive runtime.
 */
#include "react/react_audition.h"

#include "core/log.h"
#include "core/package_file.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"
#include "project/pattern_catalogue.h"
#include "project/pattern_figures.h"
#include "project/pattern_store.h"
#include "project/stateful_pattern.h"
#include "react/action_remote.h"
#include "react/main_later.h"
#include "react/reaction_evaluation.h"
#include "react/sample_clock.h"
#include "react/scene_state.h"
#include "react/stem_preview.h"
#include "react/trigger_bus.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// Where the object's own pattern puts it at the sample, at the stage tempo and
// its pattern length; a stateful pattern takes one frame's worth of steps.
TALVENPosition patternPlace(const EditTrack& track, TALVENPatternStore* store, double stageBPM, int64_t sample) {
  constexpr double rate = TALVENReactAudition::clockRate;
  if (isStatefulPattern(track.patternID)) {
    // Without a store there is no pattern state to advance, so the object stays at its own place.
    if (store == nullptr) return {track.x, track.y, track.z};
    return advanceStatefulPattern(*store, track.id, track.patternID, track.patternParams,
                                  beatIndexOf(sample, stageBPM, rate),
                                  static_cast<float>(TALVENReactAudition::framePeriod_s));
  }
  const TALVENResolvedPattern resolved = resolvePattern(track.patternID, track.patternParams);
  // One pass of the pattern in samples: 4 beats at 120 BPM are 4 * 60 / 120 * 48000 = 96000. A
  // tempo of zero or less gives 0, and the phase then stays 0.
  const double loop = stageBPM > 0 ? track.patternBeats * 60 / stageBPM * rate : 0;
  // Sample 120000 in a loop of 96000 leaves 24000, a phase of 0.25. A loop of 0 must not reach
  // fmod, which would return NaN.
  const double phase = loop > 0 && std::isfinite(loop) ? std::fmod(static_cast<double>(sample), loop) / loop : 0;
  return patternPosition(resolved.id, resolved.params, static_cast<float>(phase));
}

// NaN is tested first because clamp would let it through: its comparisons with NaN are all false.
float unitLevel(float level) { return std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f); }

}  // namespace

TALVENReactAudition::TALVENReactAudition(TALVENTriggerBus& bus, TALVENSceneState& scene,
                                         const TALVENActionRemote& remote)
    : bus_(bus), scene_(scene), remote_(remote) {
  // With this object as the context, work still pending when the controller goes is dropped.
  runLater = [this](double delay_ms, std::function<void()> work) { runOnMainLater(this, delay_ms, std::move(work)); };
}

// The running test matters for an empty id, which equals the empty activeID_ left while idle.
bool TALVENReactAudition::isActive(std::string_view id) const { return running_ && activeID_ == id; }

void TALVENReactAudition::toggleMute() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (muted_) {
    muted_ = false;
    if (player != nullptr) player->setVolume(levelBeforeMute_);
    level_ = levelBeforeMute_;
    Q_EMIT levelChanged();
  } else {
    // level_ keeps its value during the mute; just the player is turned down.
    levelBeforeMute_ = level_;
    muted_ = true;
    if (player != nullptr) player->setVolume(0);
  }
  Q_EMIT mutedChanged();
}

void TALVENReactAudition::setLevel(float level) {
  TALVEN_ASSERT_MAIN_THREAD();
  level_ = unitLevel(level);
  // Noted before the reset, so that mutedChanged goes out only when the mute really ends.
  const bool wasMuted = muted_;
  muted_ = false;
  if (player != nullptr) player->setVolume(level_);
  Q_EMIT levelChanged();
  if (wasMuted) Q_EMIT mutedChanged();
}

void TALVENReactAudition::start(const EditTrack& track, const QString& projectDir, EditProject& edit) {
  TALVEN_ASSERT_MAIN_THREAD();
  // Comes before the file check: a start that finds no file still ends the rehearsal that was
  // running.
  stop();
  const std::string tracks = projectDir.toStdString() + "/tracks";
  const std::string name = std::filesystem::path(track.filename).filename().string();
  const std::optional<std::string> file = packageFilePath(tracks, name);
  if (!file) {
    talvenLog(TALVENLogLevel::error, "🔵 Proben-Modus: Datei fehlt — " + tracks + "/" + name);
    return;
  }
  ++generation_;
  // The fields are set before the signals, so a slot that reads them sees the new rehearsal.
  activeID_ = track.id;
  running_ = true;
  edit_ = &edit;
  Q_EMIT activeIDChanged();
  Q_EMIT runningChanged();
  if (player != nullptr) {
    player->setSpatialize(true);
    // The player's volume may have moved since (its own window has a slider):
    // the rehearsal's level or mute holds from the first block on.
    player->setVolume(muted_ ? 0.0f : level_);
    player->load(*file);
  }
  highlightAudition(track.id, highlight[0], highlight[1], highlight[2]);
  startFrames();
  talvenLog(TALVENLogLevel::info, "🔵 Proben-Modus AN: " + track.name);
}

void TALVENReactAudition::startFrames() {
  // Retires an earlier timer, so that two never tick for one controller.
  endFrames();
  // A child of the controller: it ends with it, so it never calls into a gone controller.
  tick_ = new QTimer(this);
  tick_->setTimerType(Qt::PreciseTimer);
  // 1000 / 30 rounds to 33 ms. The sample clock comes from the player's position, not from
  // counting frames, so the rounding does not shift it.
  tick_->setInterval(static_cast<int>(std::lround(framePeriod_s * 1000)));
  connect(tick_, &QTimer::timeout, this, &TALVENReactAudition::tick);
  tick_->start();
}

void TALVENReactAudition::endFrames() {
  // Later, not at once: the last frame may be the timer's own call.
  if (tick_ != nullptr) {
    tick_->stop();
    tick_->deleteLater();
  }
  // Cleared at once; the QPointer would turn null by itself only when the deferred deletion runs.
  tick_ = nullptr;
}

void TALVENReactAudition::stop() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!running_) return;
  ++generation_;
  endFrames();
  if (player != nullptr) {
    player->setSpatialize(false);
    player->pause();
  }
  clearAudition();
  resetReactRuntime();
  // Without this reset the next rehearsal's first frame could take the old sequence for one that
  // just ended and clear the pads.
  wasRunningSeq_ = false;
  clearPads();
  talvenLog(TALVENLogLevel::info, "🔵 Proben-Modus AUS: " + activeID_);
  activeID_.clear();
  running_ = false;
  edit_ = nullptr;
  Q_EMIT activeIDChanged();
  Q_EMIT runningChanged();
}

void TALVENReactAudition::clearPads() {
  TALVEN_ASSERT_MAIN_THREAD();
  bus_.removeAll();
  scene_.clear();
  // A counter, not a flag, so that two clears in a row are still two changes to an observer.
  ++padClear_;
  Q_EMIT padClearChanged();
}

void TALVENReactAudition::tick() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!running_ || edit_ == nullptr) return;
  // The track as it is now: the author may edit it while it is rehearsed.
  const EditTracks& tracks = edit_->tracks();
  const auto found = std::find_if(tracks.begin(), tracks.end(), [this](const EditTrack& t) { return t.id == activeID_; });
  if (found == tracks.end()) return;
  // A copy, so the frame works with one unchanged track even if a slot it calls edits the list.
  const EditTrack track = *found;
  const double stageBPM = edit_->stageBPM();

  const double t = player != nullptr ? player->currentTime() : 0.0;
  const int64_t sample = samplesOfSeconds(t, clockRate);
  reactValuesSnapshot(true, snapshot_);
  if (const std::optional<double> step = takeFadeStep(t * 1000)) scene_.advanceFades(*step);

  // Later sources replace earlier ones: the resting place, then the pattern, then a trigger
  // result, then a remote position.
  TALVENPosition position{track.x, track.y, track.z};
  if (track.patternOn && track.motionBy == "pattern" && !track.patternID.empty())
    position = patternPlace(track, edit_->context().patterns.get(), stageBPM, sample);
  // Only the position counts here: gain, spread and reshaped patterns are the driver's.
  if (const std::optional<StepGroupResult> result = evaluateTriggers(
          track, track.patternParams, snapshot_, sample, position, track.patternBeats, t, stageBPM, clockRate))
    position = result->pos;
  const auto& remote = remote_.positions;
  if (const auto placed = remote.find(track.id); placed != remote.end()) position = placed->second;

  moveObject(track.id, position.x, position.y, position.z);
  // Place (1, 0, 2) reaches the player as (3, 0, −6): scaled by sourceScale, with the sign of z
  // turned.
  if (player != nullptr && player->spatialize())
    player->setSourcePosition({sourceScale * position.x, sourceScale * position.y, -sourceScale * position.z});
  setClipTick(player != nullptr ? player->currentTime() : 0.0);

  const bool sequenceRuns = isSequenceRunning(track.id);
  // Acts only on the change from running to ended, so pads pressed while no sequence runs are not
  // wiped at each frame.
  if (wasRunningSeq_ && !sequenceRuns) clearPads();
  wasRunningSeq_ = sequenceRuns;

  // Stands last so that the final place and clip time are still sent. A player that is not playing
  // for whatever reason ends the rehearsal, not just one at the end of its file.
  if (player == nullptr || !player->isPlaying()) {
    talvenLog(TALVENLogLevel::info, "🔵 Objekt zu Ende — Proben-Modus aus");
    stop();
  }
}

void TALVENReactAudition::setClipTick(double seconds) {
  clipTick_ = seconds;
  Q_EMIT clipTickChanged();
}

void TALVENReactAudition::fireTrigger(const std::string& key, float amount) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!key.empty()) bus_.set(key, unitLevel(amount));
  // Holds its own copy of the key, since the caller's string may be gone when the delay is over.
  runLater(impulse_s * 1000, [&bus = bus_, key] {
    if (!key.empty()) bus.remove(key);
  });
}

void TALVENReactAudition::holdTrigger(const std::string& key, float amount) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (running_ && !key.empty()) bus_.set(key, unitLevel(amount));
}

bool TALVENReactAudition::audioStart(const std::string& id, double dur_ms) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!isActive(id)) return false;
  // Still true without a player: the id is the rehearsed one, there is just no audio to restart.
  if (player == nullptr) return true;
  player->seek(0);
  if (dur_ms > 0) {
    // Both numbers are taken now and compared after the delay: the first changes with a stop or
    // start, the second tells whether the player has loaded again meanwhile.
    const uint64_t generation = generation_;
    const uint64_t load = player->loadGeneration();
    runLater(dur_ms, [this, generation, load] {
      if (generation != generation_ || player == nullptr || player->loadGeneration() != load) return;
      if (player->isPlaying()) player->pause();
    });
  }
  return true;
}
