#pragma once
// A stepped clock for running step sequences as the motion driver would: 30
// ticks per second on the 48 kHz sample clock, the notifications of each tick
// delivered after it (as the main loop does), and after each tick what the
// object got, the scene state's claims and the remote overrides. Shared
// state is emptied before and after. Header only; main thread.
#include "core/notification_hub.h"
#include "react/action_remote.h"
#include "react/action_runtime.h"
#include "react/scene_state.h"
#include "react/step_notifications.h"

#include <QCoreApplication>
#include <QObject>

#include <string>
#include <utility>
#include <vector>

namespace reacttest {

inline constexpr int64_t samplesPerTick = 1600;  // 48,000 / 30
inline constexpr double bpm = 120;               // 24,000 samples per beat

// A step made of its command and the fields a case sets.
inline ActionStep step(std::string cmd, double beats = 0, double time = 0) {
  ActionStep s;
  s.cmd = std::move(cmd);
  s.beats = beats;
  s.time = time;
  return s;
}

inline void resetShared() {
  runningSequences().clear();
  TALVENSceneState::shared() = TALVENSceneState{};
  TALVENActionRemote::shared() = TALVENActionRemote{};
  QCoreApplication::sendPostedEvents();
}

struct Posted {
  int tick;
  std::string name;
  TALVENNotificationInfo info;
  friend bool operator==(const Posted&, const Posted&) = default;
};

class StepScenario {
 public:
  StepScenario() {
    resetShared();
    for (const char* name : {tlvPatternChange, tlvToggle, tlvDoppler, tlvAudioStart})
      TALVENNotificationHub::shared().observe(QString::fromLatin1(name), &observer_,
                                              [this, name](const TALVENNotificationInfo& info) {
                                                posted.push_back({tick_, name, info});
                                              });
  }
  ~StepScenario() { resetShared(); }
  StepScenario(const StepScenario&) = delete;
  StepScenario& operator=(const StepScenario&) = delete;

  // Starts a sequence of the object at tick 0 from the given present state.
  ActionRuntime& start(const std::string& id, ActionSequence seq, int64_t loops = 1, std::string trigger = "hit") {
    return runningSequences()
        .insert_or_assign(id, startActionRuntime(std::move(seq), std::move(trigger), sampleAt(tick_), pos, gain, spread,
                                                 params, loops))
        .first->second;
  }

  // One tick of the object's sequence at the tick's sample, then the queued posts.
  StepGroupResult tick(const std::string& id) { return tickAt(id, sampleAt(tick_)); }
  StepGroupResult tickAt(const std::string& id, int64_t sample) {
    const StepGroupResult result =
        runStepGroup(runningSequences().at(id), id, params, sample, pos, gain, bpm, 48000);
    QCoreApplication::sendPostedEvents();
    results.push_back(result);
    ++tick_;
    return result;
  }
  // Ticks until the sequence is done (at most `limit` ticks); the ticks it took.
  int runToEnd(const std::string& id, int limit = 1000) {
    int n = 0;
    while (!runningSequences().at(id).done && n < limit) {
      tick(id);
      ++n;
    }
    return n;
  }
  void skipTicks(int n) { tick_ += n; }
  int now() const { return tick_; }
  static int64_t sampleAt(int tick) { return tick * samplesPerTick; }

  // The object's own state the caller passes each tick.
  TALVENPosition pos{0.5f, 0.0f, -0.5f};
  float gain = 0.8f;
  float spread = 0.2f;
  PatternParams params;

  std::vector<Posted> posted;
  std::vector<StepGroupResult> results;

 private:
  QObject observer_;
  int tick_ = 0;
};

}  // namespace reacttest
