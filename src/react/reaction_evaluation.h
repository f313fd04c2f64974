#pragma once
// The per-tick evaluation of an object's reactions: which action fires
// (time, value window, beat and edge conditions with cooldowns, at most one per
// object and tick), the release of a sequence whose value left its window, the
// running sequence's tick, else the continuous rules; then the gain and spread
// that reach the engine, and the reset that puts everything back. The motion
// driver calls these once per tick for every object it moves, rehearsal for
// its one object. Times in seconds and milliseconds, the sample clock at the
// caller's rate (48 kHz from both callers). Main thread only.
#include "core/keyframe.h"
#include "core/slots.h"
#include "project/edit_track.h"
#include "project/motion_react.h"
#include "project/pattern_params.h"
#include "react/text_hash.h"
#include "react/trigger_state.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// What the runtime keeps of one object between ticks: its actions' trigger
// states, the action whose trigger last started its sequence, and its volume
// and spread from before the runtime first overrode them. One record per
// object, so that a tick looks an object up once, not once per action.
struct TALVENReactObjectState {
  // Action name → its trigger state, sorted by name as the track's `actions`
  // map is, so that a tick walks both side by side.
  std::vector<std::pair<std::string, TlvTriggerState>> triggerStates;
  std::optional<std::string> activeAction;
  std::optional<float> savedGain;    // linear
  std::optional<float> savedSpread;  // 0 … 1
};

// Object id → what the runtime keeps of it. The evaluation finds an object's
// record once per tick; its gain and spread, sent right after, reuse that
// find. The reset empties it.
using TALVENReactObjects = std::unordered_map<std::string, TALVENReactObjectState, TALVENTextHash, std::equal_to<>>;
const TALVENReactObjects& reactObjects();
// Empties the table without giving anything back (the reset gives back first).
void forgetReactObjects();

// Readers of the records; none where the object or the value has none.
const TlvTriggerState* triggerState(std::string_view id, std::string_view action);
std::optional<std::string_view> activeAction(std::string_view id);
std::optional<float> savedGain(std::string_view id);
std::optional<float> savedSpread(std::string_view id);

// What the track's reactions do to it this tick; none when they leave it
// alone. The sample is the clock's current sample, pos where the object's own
// motion put it, patternBeats its pattern length, time_s the session time.
std::optional<StepGroupResult> evaluateTriggers(const EditTrack& track, const PatternParams& params,
                                                const TALVENReactSnapshot& snapshot, int64_t sample,
                                                TALVENPosition pos, double patternBeats, double time_s, double bpm,
                                                double sampleRate);

// What the continuous rules make of the pattern parameters, its length, gain,
// spread and position.
struct ReactRuleResult {
  PatternParams params;
  double beats = 0;                   // pattern length in beats
  std::optional<TALVENPosition> pos;  // when an "override" rule applied
  std::optional<float> gain;          // when a "gain" rule applied
  std::optional<float> spread;        // when a "spread" rule applied
};
// The rules in order on the snapshot's values (a rule without source uses
// defaultTrigger; one whose source has no value is skipped). The parameter
// clamps and the 0.25-beat floor apply even when no rule contributed.
ReactRuleResult applyReactRules(const PatternParams& params, const std::vector<TlvReactRule>& rules,
                                const TALVENReactSnapshot& snapshot, std::string_view defaultTrigger,
                                double patternBeats);

// Sends the object's gain to the engine: its scene level times the remote
// override, else the result's gain, else its saved volume, at most 1; with
// nothing overriding any more, its saved volume once.
void applyRemoteGain(const std::string& id, const std::optional<StepGroupResult>& result);
// Sets the object's spread: the result's, else the remote override; with
// neither, its saved spread once. `spread` is the track's own.
void applyRemoteSpread(const std::string& id, const std::optional<StepGroupResult>& result, float spread);

// Ends every reaction and puts back what it changed: volumes and spreads, the
// running sequences with their claims, the trigger states, the bus values, the
// scene state and the saved pattern and Doppler states. Starts a new reactive
// generation.
void resetReactRuntime();
// What gives back the pattern and Doppler settings an object had before its
// reactions changed them: of one object when its sequence ends or is snapped
// off, of every object at the reset. The reaction receiver's, filled by the
// composition root; empty, nothing is given back.
inline TALVENSlot<void(const std::string& id)> restoreReactPreState;
inline TALVENCommandSlot restoreAllReactPreStates;
// Counts the resets: work scheduled for later (a delayed fade-out mute) keeps
// the generation it was made in and does nothing once a reset came between.
uint64_t reactiveGeneration();

// (sample − the running sequence's start) ÷ samplesPerUnit; −1 without a
// running sequence that is not done, or for samplesPerUnit not above 0.
double sequenceElapsed(std::string_view id, int64_t sample, double samplesPerUnit);
// The object has a running sequence that is not done.
bool isSequenceRunning(std::string_view id);
