#pragma once
// What the motion driver asks of the reactive runtime, which is built later:
// the per-tick trigger snapshot, the scene-state fades, the evaluation of a
// track's reactions and the gain and spread they override. The driver holds
// these as hooks that the composition root fills; an empty hook gives no
// result. Main thread.
#include "core/keyframe.h"
#include "core/slots.h"
#include "project/edit_track.h"
#include "project/pattern_params.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

// The trigger bus as one tick reads it: trigger key → value.
using TALVENReactSnapshot = std::map<std::string, float, std::less<>>;

// The session time (ms) of the last advance of the scene fades. The motion
// driver and rehearsal both step the fades from it and both write it, so the
// two never advance the same fades twice over one stretch of time. Nothing
// resets it. Main thread.
inline double lastFadeTickMS = 0;

// The fade step of a tick at now_ms: the time since lastFadeTickMS (33 ms when
// that is 0, as on the first tick), which then becomes now_ms. None unless the
// step lies strictly between 0 and 1000 ms: a seek backwards, a jump or a pause
// of a second or more advances nothing. Main thread.
inline std::optional<double> takeFadeStep(double now_ms) {
  const double step_ms = lastFadeTickMS > 0 ? now_ms - lastFadeTickMS : 33.0;
  lastFadeTickMS = now_ms;
  if (step_ms > 0 && step_ms < 1000) return step_ms;
  return std::nullopt;
}

// What a track's reactions do to it on one tick.
struct StepGroupResult {
  TALVENPosition pos;                   // the position the reactions place the object at
  std::optional<float> gain;            // linear
  std::optional<float> spread;          // 0 … 1
  std::optional<PatternParams> params;  // pattern parameters that replace the track's
  std::optional<double> speed;          // pattern length in beats that replaces the track's
};

struct TALVENMotionReactHooks {
  // The trigger bus with the session values, as playing or not, written over
  // the driver's snapshot (which keeps its nodes between ticks).
  TALVENSlot<void(bool playing, TALVENReactSnapshot& into)> reactValuesSnapshot;
  // Advances the scene state's solo-duck and mute fades by milliseconds.
  TALVENSlot<void(double ms)> advanceFades;
  // Runs the track's reactions for this tick: the track, its pattern parameters,
  // the snapshot, the transport frame, its position so far, beats per pattern
  // cycle, the transport time (s), the tempo (bpm) and the sample rate (Hz).
  TALVENSlot<std::optional<StepGroupResult>(const EditTrack& track, const PatternParams& params,
                                            const TALVENReactSnapshot& snapshot, int64_t frame,
                                            TALVENPosition position, double beats, double time_s, double bpm,
                                            double sampleRate)>
      evaluateTriggers;
  // Sends the track's gain with scene mute, solo and any running override.
  TALVENSlot<void(const std::string& trackId, const std::optional<StepGroupResult>& result)> applyRemoteGain;
  // Applies or restores a running spread override; spread is the track's own.
  TALVENSlot<void(const std::string& trackId, const std::optional<StepGroupResult>& result, float spread)>
      applyRemoteSpread;
  // Forgets running sequences, trigger states, bus values, scene state and overrides.
  TALVENSlot<void()> resetReactRuntime;
};
