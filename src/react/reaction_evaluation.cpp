#include "react/reaction_evaluation.h"

#include "core/log.h"
#include "core/player_state.h"
#include "platform/thread_checks.h"
#include "react/action_remote.h"
#include "react/action_runtime.h"
#include "react/react_receiver.h"
#include "react/sample_clock.h"
#include "react/scene_state.h"
#include "react/trigger_bus.h"
#include "react/trigger_keys.h"

#include <algorithm>
#include <cmath>

namespace {

uint64_t& generationCounter() {
  static uint64_t generation = 0;
  return generation;
}

template <typename Map, typename Key>
const typename Map::mapped_type* valueIn(const Map& map, const Key& key) {
  const auto it = map.find(key);
  return it != map.end() ? &it->second : nullptr;
}

// The definition an action fires by: its stored one, or the default one
// listening to the action's name. Refers to the track's texts; copies nothing.
struct Definition {
  const TlvTriggerDef& def;
  std::string_view src;
};

Definition definitionOf(const EditTrack& track, const std::string& action) {
  static const TlvTriggerDef defaults;
  if (const TlvTriggerDef* stored = valueIn(track.triggers, action)) return {*stored, stored->src};
  return {defaults, action};
}

// The object's volume now: what it had before the runtime overrode it, else the engine's, else its own.
float gainNow(const EditTrack& track) {
  if (const float* saved = valueIn(savedGains(), track.id)) return *saved;
  if (const auto it = trackVolumes.find(track.id); it != trackVolumes.end()) return it->second;
  return track.volume;
}

float spreadNow(const EditTrack& track) {
  if (const float* saved = valueIn(savedSpreads(), track.id)) return *saved;
  return track.spread;
}

TlvTriggerState& stateOf(const std::string& id, const std::string& action) {
  TALVENTriggerStates& states = triggerStates();
  const auto it = states.find(TriggerStateKeyLess::View{id, action});
  if (it != states.end()) return it->second;
  return states.emplace(std::pair{id, action}, TlvTriggerState{}).first->second;
}

// Whether the action's condition fires now; updates its state.
bool conditionFires(const EditTrack& track, const std::string& action, Definition definition,
                    const TALVENReactSnapshot& snapshot, int64_t beat, double time_s) {
  const TlvTriggerDef& def = definition.def;
  const float* busValue = valueIn(snapshot, definition.src);
  const double nowMS = time_s * 1000;
  if (busValue == nullptr && def.at < 0 && !definition.src.starts_with("session.")) {
    // A value or beat condition without its value is not evaluated; it only forgets its edge.
    const auto it = triggerStates().find(TriggerStateKeyLess::View{track.id, action});
    if (it != triggerStates().end()) it->second.wasActive = false;
    return false;
  }
  const float v = busValue ? *busValue : 0.0f;
  TlvTriggerState& s = stateOf(track.id, action);
  const bool cooled = def.cooldown <= 0 || nowMS - s.lastFireMS >= def.cooldown;
  bool fire = false;
  if (def.at >= 0) {
    // Passing the time fires once; a start of 0 s never passes (the last time is never below 0).
    fire = s.lastTimeSec < def.at && def.at <= time_s && cooled;
    s.lastTimeSec = time_s;
  } else if (v < def.min || v > def.max) {
    s.wasActive = false;
  } else if (def.every >= 1) {
    if (beat != s.lastBeat && beat % def.every == 0) {
      s.lastBeat = beat;
      fire = cooled;
    }
  } else {
    // A rising edge; one the cooldown holds back is swallowed.
    fire = !s.wasActive && cooled;
    s.wasActive = true;
  }
  if (fire) {
    ++s.fireCount;
    s.lastFireMS = nowMS;
  }
  return fire;
}

void startSequence(const EditTrack& track, const std::string& action, const ActionSequence& groups,
                   const TlvTriggerDef& def, const PatternParams& params, int64_t sample, TALVENPosition pos) {
  // The sequence keeps its own copy of the groups: an edit of the track while
  // it runs does not change a running sequence.
  TALVENRunningSequences& running = runningSequences();
  if (const auto it = running.find(track.id); it != running.end() && !it->second.done) {
    releaseClaims(it->second);
    talvenLog(TALVENLogLevel::info, "⏭️ Sequenz abgebrochen: " + track.id + " — neuer Trigger " + action);
  }
  running.insert_or_assign(
      track.id, startActionRuntime(groups, action, sample, pos, gainNow(track), spreadNow(track), params, def.repeatN));
  activeActions().insert_or_assign(track.id, action);
  talvenLog(TALVENLogLevel::info, "⚡ Trigger " + action + " feuert auf " + track.name);
}

// The sequence of an action whose value left its window: a value key releases
// it by its mode, an impulse key lets it run on; either way the action is no
// longer the active one.
void releaseCheck(const EditTrack& track, const TALVENReactSnapshot& snapshot, int64_t sample) {
  const auto active = activeActions().find(track.id);
  if (active == activeActions().end()) return;
  const std::string& action = active->second;
  const auto [def, src] = definitionOf(track, action);
  if (const float* v = valueIn(snapshot, src); v && *v >= def.min && *v <= def.max) return;
  if (!isImpulseTrigger(src)) {
    releaseRunningSequence(track.id, def.release, sample, def.releaseTime);
    if (def.release == "snap") TALVENReactReceiver::shared().restorePreState(track.id);
  }
  TlvTriggerState& s = stateOf(track.id, action);
  s.wasActive = false;
  s.fireCount = 0;
  activeActions().erase(track.id);
}

}  // namespace

TALVENTriggerStates& triggerStates() {
  static TALVENTriggerStates states;
  return states;
}

std::map<std::string, std::string, std::less<>>& activeActions() {
  static std::map<std::string, std::string, std::less<>> actions;
  return actions;
}

std::map<std::string, float, std::less<>>& savedGains() {
  static std::map<std::string, float, std::less<>> gains;
  return gains;
}

std::map<std::string, float, std::less<>>& savedSpreads() {
  static std::map<std::string, float, std::less<>> spreads;
  return spreads;
}

std::optional<StepGroupResult> evaluateTriggers(const EditTrack& track, const PatternParams& params,
                                                const TALVENReactSnapshot& snapshot, int64_t sample,
                                                TALVENPosition pos, double patternBeats, double time_s, double bpm,
                                                double sampleRate) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!track.reactive) return std::nullopt;
  const int64_t beat = beatIndexOf(sample, bpm, sampleRate);

  // At most one action fires per object and tick; the others wait for later ticks.
  bool fired = false;
  for (const auto& [action, groups] : track.actions) {
    if (groups.empty()) continue;
    const Definition definition = definitionOf(track, action);
    if (!conditionFires(track, action, definition, snapshot, beat, time_s)) continue;
    startSequence(track, action, groups, definition.def, params, sample, pos);
    fired = true;
    break;
  }
  if (!fired) releaseCheck(track, snapshot, sample);

  TALVENRunningSequences& running = runningSequences();
  if (const auto it = running.find(track.id); it != running.end() && !it->second.done) {
    const StepGroupResult result = runStepGroup(it->second, track.id, params, sample, pos, gainNow(track), bpm, sampleRate);
    if (it->second.done) {
      activeActions().erase(track.id);
      running.erase(it);
      TALVENReactReceiver::shared().restorePreState(track.id);
    }
    return result;
  }

  if (track.react.empty()) return std::nullopt;
  const ReactRuleResult r = applyReactRules(params, track.react, snapshot, track.defaultTrigger, patternBeats);
  StepGroupResult result;
  result.pos = r.pos.value_or(pos);
  result.gain = r.gain;
  result.spread = r.spread;
  result.params = r.params;
  result.speed = r.beats;
  return result;
}

ReactRuleResult applyReactRules(const PatternParams& params, const std::vector<TlvReactRule>& rules,
                                const TALVENReactSnapshot& snapshot, std::string_view defaultTrigger,
                                double patternBeats) {
  constexpr float pi = 3.1415925f;
  float radius = 0, height = 0, offX = 0, offZ = 0, spread = 0, gain = 1, speed = 1;
  bool flip = false, spreadSet = false, gainSet = false;
  std::optional<TALVENPosition> overridePos;
  for (const TlvReactRule& rule : rules) {
    const std::string_view source = rule.src.empty() ? defaultTrigger : std::string_view(rule.src);
    const float* raw = valueIn(snapshot, source);
    if (raw == nullptr) continue;
    float v = std::clamp(*raw, 0.0f, 1.0f);
    if (rule.curve == "exp")
      v = v * v;
    else if (rule.curve == "log")
      v = std::sqrt(v);
    const float c = rule.amount * v;
    const std::string_view target = rule.target;
    if (target == "radius")
      radius += c;
    else if (target == "height")
      height += c;
    else if (target == "offX")
      offX += c;
    else if (target == "offZ")
      offZ += c;
    else if (target == "speed")
      speed += c * -0.8f;
    else if (target == "dir")
      flip = flip || *raw > 0.5f;
    else if (target == "spread") {
      spread += c;
      spreadSet = true;
    } else if (target == "gain") {
      gain += c;
      gainSet = true;
    } else if (target == "override") {
      overridePos = TALVENPosition{std::sin(2 * pi * c) * params.radius, params.height, std::cos(2 * pi * c) * params.radius};
    }
  }
  ReactRuleResult r;
  r.params = params;
  r.params.radius = std::clamp(params.radius + radius, 0.05f, 1.0f);
  r.params.height = std::clamp(params.height + height, -1.0f, 1.0f);
  r.params.offX = std::clamp(params.offX + offX, -5.0f, 5.0f);
  r.params.offZ = std::clamp(params.offZ + offZ, -5.0f, 5.0f);
  if (flip) r.params.dir = -params.dir;
  r.beats = std::max(static_cast<double>(std::clamp(speed, 0.1f, 4.0f)) * patternBeats, 0.25);
  if (gainSet) r.gain = std::clamp(gain, 0.0f, 4.0f);
  if (spreadSet) r.spread = std::clamp(spread, 0.0f, 1.0f);
  r.pos = overridePos;
  return r;
}

void applyRemoteGain(const std::string& id, const std::optional<StepGroupResult>& result) {
  TALVEN_ASSERT_MAIN_THREAD();
  const float f = TALVENSceneState::shared().gainFactor(id);
  const float* remote = valueIn(TALVENActionRemote::shared().gains, id);
  const std::optional<float> own = result ? result->gain : std::nullopt;
  auto& saved = savedGains();
  const auto kept = saved.find(id);
  if (!own && remote == nullptr && f == 1.0f) {
    // Nothing overrides the object any more: its own volume, once.
    if (kept != saved.end()) {
      engineSetVolumeHook(id, std::clamp(kept->second, 0.0f, 1.0f));
      saved.erase(kept);
    }
    return;
  }
  float before = 0;
  if (kept != saved.end()) {
    before = kept->second;
  } else {
    const auto volume = trackVolumes.find(id);
    before = volume != trackVolumes.end() ? volume->second : 1.0f;
    saved.emplace(id, before);
  }
  const float base = remote ? *remote : own.value_or(before);
  const float g = std::clamp(f * base, 0.0f, 4.0f);
  engineSetVolumeHook(id, std::min(g, 1.0f));
}

void applyRemoteSpread(const std::string& id, const std::optional<StepGroupResult>& result, float spread) {
  TALVEN_ASSERT_MAIN_THREAD();
  std::optional<float> value = result ? result->spread : std::nullopt;
  if (!value) {
    if (const float* remote = valueIn(TALVENActionRemote::shared().spreads, id)) value = *remote;
  }
  auto& saved = savedSpreads();
  const auto kept = saved.find(id);
  if (!value) {
    if (kept != saved.end()) {
      talvenSetSpread(id, kept->second);
      saved.erase(kept);
    }
    return;
  }
  if (kept == saved.end()) saved.emplace(id, spread);
  talvenSetSpread(id, std::clamp(*value, 0.0f, 1.0f));
}

void resetReactRuntime() {
  TALVEN_ASSERT_MAIN_THREAD();
  ++generationCounter();
  for (const auto& [id, gain] : savedGains()) engineSetVolumeHook(id, std::clamp(gain, 0.0f, 1.0f));
  for (const auto& [id, spread] : savedSpreads()) talvenSetSpread(id, spread);
  savedGains().clear();
  savedSpreads().clear();
  clearRunningSequences();
  triggerStates().clear();
  activeActions().clear();
  TALVENTriggerBus::shared().removeAll();
  TALVENSceneState::shared().clear();
  TALVENReactReceiver::shared().restoreAllPreStates();
  talvenLog(TALVENLogLevel::info, "🔄 Reaktions-Laufzeit zurueckgesetzt");
}

uint64_t reactiveGeneration() { return generationCounter(); }

double sequenceElapsed(std::string_view id, int64_t sample, double samplesPerUnit) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto it = runningSequences().find(id);
  if (it == runningSequences().end() || it->second.done || !(samplesPerUnit > 0)) return -1;
  return static_cast<double>(sample - it->second.seqStartSample) / samplesPerUnit;
}

bool isSequenceRunning(std::string_view id) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto it = runningSequences().find(id);
  return it != runningSequences().end() && !it->second.done;
}
