#pragma once
// A 30 Hz tick of the reactive runtime over a real editing project, in the
// driver's order: one bus snapshot, the fade step from the shared fade clock,
// then per reactive track its evaluation and the gain and spread it sends.
// The engine's volume setter and the spread callback are recorded (each also
// as a log line, so their order against the runtime's own lines shows), bus
// writes are scripted, a reaction receiver is bound to the project and gives
// back what reactions changed as the program's does, and every shared table is
// emptied before and after.
// Header only; main thread.
#include "core/log.h"
#include "core/number_text.h"
#include "core/player_state.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "react/action_runtime.h"
#include "react/reaction_evaluation.h"
#include "react/react_receiver.h"
#include "react/trigger_bus.h"
#include "step_scenario.h"

#include <QCoreApplication>
#include <cmath>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace reacttest {

inline void resetRuntimeTables() {
  resetShared();
  forgetReactObjects();
  TALVENTriggerBus::shared().removeAll();
  trackVolumes.clear();
  trackSpreads.clear();
  trackPositions.clear();
  lastFadeTickMS = 0;
}

struct EngineCall {
  std::string what;  // "volume" or "spread"
  std::string id;
  float value;
};

class ReactionHarness {
 public:
  ReactionHarness() : edit(makeDetachedEditContext()) {
    resetRuntimeTables();
    engineSetVolumeHook.fill([this](const std::string& id, float volume) {
      trackVolumes[id] = volume;  // as the engine stores it
      calls.push_back({"volume", id, volume});
      talvenLog(TALVENLogLevel::info, "volume " + id + " " + talvenShortestText(volume));
    });
    onSpreadChanged.fill([this](const std::string& id, float spread) {
      calls.push_back({"spread", id, spread});
      talvenLog(TALVENLogLevel::info, "spread " + id + " " + talvenShortestText(spread));
    });
    restoreReactPreState.fill([this](const std::string& id) { receiver.restorePreState(id); });
    restoreAllReactPreStates.fill([this] { receiver.restoreAllPreStates(); });
    receiver.wire(edit);
  }
  ~ReactionHarness() {
    receiver.unwire();
    receiver.restoreAllPreStates();
    restoreReactPreState.clear();
    restoreAllReactPreStates.clear();
    engineSetVolumeHook.clear();
    onSpreadChanged.clear();
    resetRuntimeTables();
  }
  ReactionHarness(const ReactionHarness&) = delete;
  ReactionHarness& operator=(const ReactionHarness&) = delete;

  // A reactive spatial object with one action of the given steps, fired by `def`.
  EditTrack& addObject(const std::string& id, const std::string& action, ActionSequence steps,
                       std::optional<TlvTriggerDef> def = std::nullopt) {
    EditTrack track;
    track.id = id;
    track.name = "Obj " + id;
    track.type = "spatial_object";
    track.reactive = true;
    track.patternOn = true;
    track.actions[action] = std::move(steps);
    if (def) track.triggers[action] = *def;
    EditTracks tracks = edit.tracks();
    tracks.push_back(std::move(track));
    edit.setTracks(std::move(tracks));
    return track_(id);
  }
  EditTrack& track_(const std::string& id) { return const_cast<EditTrack&>(edit.tracks()[*edit.trackIndex(id)]); }

  // One tick at `at` seconds, else 1/30 s after the last (the first at
  // time_s); the results by track id.
  std::map<std::string, std::optional<StepGroupResult>> tick(std::optional<double> at = std::nullopt) {
    if (at) {
      time_s = *at;
      sinceStart_ = 0;
    }
    const double now_s = time_s + sinceStart_ / 30.0;
    ++sinceStart_;
    reactValuesSnapshot(true, snapshot_);
    if (const std::optional<double> step = takeFadeStep(now_s * 1000)) TALVENSceneState::shared().advanceFades(*step);
    const int64_t frame = std::llround(now_s * 48000);
    std::map<std::string, std::optional<StepGroupResult>> results;
    for (const EditTrack& t : edit.tracks()) {
      const TALVENPosition own{t.x, t.y, t.z};
      const std::optional<StepGroupResult> r =
          evaluateTriggers(t, t.patternParams, snapshot_, frame, own, t.patternBeats, now_s, bpm, 48000);
      applyRemoteGain(t.id, r);
      applyRemoteSpread(t.id, r, t.spread);
      results[t.id] = r;
    }
    QCoreApplication::sendPostedEvents();  // the step notifications of the tick
    return results;
  }
  void set(const std::string& key, float value) { TALVENTriggerBus::shared().set(key, value); }
  void remove(const std::string& key) { TALVENTriggerBus::shared().remove(key); }

  EditProject edit;
  TALVENReactReceiver receiver;
  double time_s = 1.0;  // where the ticks without a time of their own count from
  double bpm = 120;
  std::vector<EngineCall> calls;

 private:
  TALVENReactSnapshot snapshot_;
  int sinceStart_ = 0;
};

}  // namespace reacttest
