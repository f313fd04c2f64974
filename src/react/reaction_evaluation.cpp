#include "react/reaction_evaluation.h"

#include "core/log.h"
#include "core/player_state.h"
#include "platform/thread_checks.h"
#include "react/action_remote.h"
#include "react/action_runtime.h"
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

using TriggerStates = std::vector<std::pair<std::string, TlvTriggerState>>;

// The object's record, looked up once per call and made only when something
// must be kept in it.
struct ObjectTable {
  TALVENReactObjects records;
  // The record looked up last, and its key in the table: the driver sends an
  // object's gain and spread right after its evaluation, so those two find it
  // here. Records keep their place in the table until it is emptied.
  const std::string* lastID = nullptr;
  TALVENReactObjectState* last = nullptr;
};

ObjectTable& objectTable() {
  static ObjectTable table;
  return table;
}

class ObjectRecord {
 public:
  explicit ObjectRecord(const std::string& id) : id_(id) {
    ObjectTable& table = objectTable();
    if (table.last != nullptr && *table.lastID == id) {
      object_ = table.last;
    } else if (const auto it = table.records.find(id); it != table.records.end()) {
      remember(*it);
    }
  }
  TALVENReactObjectState* find() const { return object_; }
  TALVENReactObjectState& get() {
    if (object_ == nullptr) remember(*objectTable().records.try_emplace(id_).first);
    return *object_;
  }

 private:
  void remember(TALVENReactObjects::value_type& entry) {
    ObjectTable& table = objectTable();
    table.lastID = &entry.first;
    table.last = object_ = &entry.second;
  }

  const std::string& id_;
  TALVENReactObjectState* object_ = nullptr;
};

// The trigger states of one object's actions as one tick visits them, in the
// order of the track's `actions` map: a cursor that only moves forward, so a
// steady tick compares each action's name once.
class TriggerStateWalk {
 public:
  explicit TriggerStateWalk(ObjectRecord& record) : record_(record) {}

  // The action's state, made when it has none.
  TlvTriggerState& get(const std::string& action) {
    TALVENReactObjectState& object = record_.get();
    auto& states = object.triggerStates;
    if (!seek(states, action))
      states.emplace(states.begin() + static_cast<std::ptrdiff_t>(cursor_), action, TlvTriggerState{});
    return states[cursor_].second;
  }
  // The action's state when it has one.
  TlvTriggerState* find(const std::string& action) {
    TALVENReactObjectState* object = record_.find();
    if (object == nullptr || !seek(object->triggerStates, action)) return nullptr;
    return &object->triggerStates[cursor_].second;
  }

 private:
  // Moves the cursor to the action or where it goes; whether it is there.
  bool seek(const TriggerStates& states, const std::string& action) {
    while (cursor_ < states.size() && states[cursor_].first < action) ++cursor_;
    return cursor_ < states.size() && states[cursor_].first == action;
  }

  ObjectRecord& record_;
  size_t cursor_ = 0;
};

// Where the action's state is, or goes, in an object's sorted states.
template <typename States>
auto stateAt(States& states, std::string_view action) {
  return std::lower_bound(states.begin(), states.end(), action,
                          [](const auto& state, std::string_view name) { return state.first < name; });
}

template <typename Object>
auto* stateIn(Object& object, std::string_view action) {
  const auto it = stateAt(object.triggerStates, action);
  return it != object.triggerStates.end() && it->first == action ? &it->second : nullptr;
}

TlvTriggerState& stateMade(TALVENReactObjectState& object, const std::string& action) {
  auto it = stateAt(object.triggerStates, action);
  if (it == object.triggerStates.end() || it->first != action)
    it = object.triggerStates.emplace(it, action, TlvTriggerState{});
  return it->second;
}

// The definition an action fires by: its stored one, or the default one
// listening to the action's name. Refers to the track's texts; copies nothing.
struct Definition {
  const TlvTriggerDef& def;
  std::string_view src;
};

const TlvTriggerDef& defaultDefinition() {
  static const TlvTriggerDef defaults;
  return defaults;
}

Definition definitionOf(const EditTrack& track, const std::string& action) {
  if (const TlvTriggerDef* stored = valueIn(track.triggers, action)) return {*stored, stored->src};
  return {defaultDefinition(), action};
}

// The definitions of one track's actions in the order of its `actions` map:
// both maps are sorted by action name, so one forward walk finds them all.
class DefinitionWalk {
 public:
  explicit DefinitionWalk(const EditTrack& track) : at_(track.triggers.begin()), end_(track.triggers.end()) {}
  Definition get(const std::string& action) {
    while (at_ != end_ && at_->first < action) ++at_;
    if (at_ != end_ && at_->first == action) return {at_->second, at_->second.src};
    return {defaultDefinition(), action};
  }

 private:
  std::map<std::string, TlvTriggerDef>::const_iterator at_, end_;
};

// The object's volume now: what it had before the runtime overrode it, else the engine's, else its own.
float gainNow(const EditTrack& track, const TALVENReactObjectState* object) {
  if (object != nullptr && object->savedGain) return *object->savedGain;
  if (const auto it = trackVolumes.find(track.id); it != trackVolumes.end()) return it->second;
  return track.volume;
}

float spreadNow(const EditTrack& track, const TALVENReactObjectState* object) {
  if (object != nullptr && object->savedSpread) return *object->savedSpread;
  return track.spread;
}

// The action's definition and its value on the bus (none without one).
struct Condition {
  Definition definition;
  const float* busValue;
};

Condition conditionOf(Definition definition, const TALVENReactSnapshot& snapshot) {
  return {definition, valueIn(snapshot, definition.src)};
}

// Whether the action's condition fires now; updates its state.
bool conditionFires(const std::string& action, Condition condition, TriggerStateWalk& states, int64_t beat,
                    double time_s) {
  const auto [definition, busValue] = condition;
  const TlvTriggerDef& def = definition.def;
  const double nowMS = time_s * 1000;
  if (busValue == nullptr && def.at < 0 && !definition.src.starts_with("session.")) {
    // A value or beat condition without its value is not evaluated; it only forgets its edge.
    if (TlvTriggerState* s = states.find(action)) s->wasActive = false;
    return false;
  }
  const float v = busValue ? *busValue : 0.0f;
  TlvTriggerState& s = states.get(action);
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
                   const TlvTriggerDef& def, const PatternParams& params, int64_t sample, TALVENPosition pos,
                   TALVENReactObjectState& object) {
  // The sequence keeps its own copy of the groups: an edit of the track while
  // it runs does not change a running sequence.
  TALVENRunningSequences& running = runningSequences();
  if (const auto it = running.find(track.id); it != running.end() && !it->second.done) {
    releaseClaims(it->second);
    talvenLog(TALVENLogLevel::info, "⏭️ Sequenz abgebrochen: " + track.id + " — neuer Trigger " + action);
  }
  running.insert_or_assign(track.id, startActionRuntime(groups, action, sample, pos, gainNow(track, &object),
                                                        spreadNow(track, &object), params, def.repeatN));
  object.activeAction = action;
  talvenLog(TALVENLogLevel::info, "⚡ Trigger " + action + " feuert auf " + track.name);
}

// The sequence of an action whose value left its window: a value key releases
// it by its mode, an impulse key lets it run on; either way the action is no
// longer the active one.
// `looked` is the active action's condition when the tick has looked it up already.
void releaseCheck(const EditTrack& track, TALVENReactObjectState* object, const std::optional<Condition>& looked,
                  const TALVENReactSnapshot& snapshot, int64_t sample) {
  if (object == nullptr || !object->activeAction) return;
  const std::string& action = *object->activeAction;
  const Condition condition = looked ? *looked : conditionOf(definitionOf(track, action), snapshot);
  const auto [def, src] = condition.definition;
  if (const float* v = condition.busValue; v && *v >= def.min && *v <= def.max) return;
  if (!isImpulseTrigger(src)) {
    releaseRunningSequence(track.id, def.release, sample, def.releaseTime);
    if (def.release == "snap") restoreReactPreState(track.id);
  }
  TlvTriggerState& s = stateMade(*object, action);
  s.wasActive = false;
  s.fireCount = 0;
  object->activeAction.reset();
}

}  // namespace

const TALVENReactObjects& reactObjects() { return objectTable().records; }

void forgetReactObjects() {
  ObjectTable& table = objectTable();
  table.lastID = nullptr;
  table.last = nullptr;
  table.records.clear();
}

const TlvTriggerState* triggerState(std::string_view id, std::string_view action) {
  const auto it = reactObjects().find(id);
  return it != reactObjects().end() ? stateIn(it->second, action) : nullptr;
}

std::optional<std::string_view> activeAction(std::string_view id) {
  const auto it = reactObjects().find(id);
  if (it == reactObjects().end() || !it->second.activeAction) return std::nullopt;
  return *it->second.activeAction;
}

std::optional<float> savedGain(std::string_view id) {
  const auto it = reactObjects().find(id);
  return it != reactObjects().end() ? it->second.savedGain : std::nullopt;
}

std::optional<float> savedSpread(std::string_view id) {
  const auto it = reactObjects().find(id);
  return it != reactObjects().end() ? it->second.savedSpread : std::nullopt;
}

std::optional<StepGroupResult> evaluateTriggers(const EditTrack& track, const PatternParams& params,
                                                const TALVENReactSnapshot& snapshot, int64_t sample,
                                                TALVENPosition pos, double patternBeats, double time_s, double bpm,
                                                double sampleRate) {
  if (!track.reactive) return std::nullopt;  // before the thread check: most tracks leave here
  TALVEN_ASSERT_MAIN_THREAD();
  const int64_t beat = beatIndexOf(sample, bpm, sampleRate);

  ObjectRecord record(track.id);
  const TALVENReactObjectState* known = record.find();
  const std::string* active = known != nullptr && known->activeAction ? &*known->activeAction : nullptr;
  std::optional<Condition> activeCondition;  // kept for the release check
  // At most one action fires per object and tick; the others wait for later ticks.
  bool fired = false;
  DefinitionWalk definitions(track);
  TriggerStateWalk states(record);
  for (const auto& [action, groups] : track.actions) {
    if (groups.empty()) continue;
    const Condition condition = conditionOf(definitions.get(action), snapshot);
    if (active != nullptr && !activeCondition && action == *active) activeCondition.emplace(condition);
    if (!conditionFires(action, condition, states, beat, time_s)) continue;
    startSequence(track, action, groups, condition.definition.def, params, sample, pos, record.get());
    fired = true;
    break;
  }
  if (!fired) releaseCheck(track, record.find(), activeCondition, snapshot, sample);

  TALVENRunningSequences& running = runningSequences();
  if (const auto it = running.find(track.id); it != running.end() && !it->second.done) {
    const StepGroupResult result =
        runStepGroup(it->second, track.id, params, sample, pos, gainNow(track, record.find()), bpm, sampleRate);
    if (it->second.done) {
      if (TALVENReactObjectState* object = record.find()) object->activeAction.reset();
      running.erase(it);
      restoreReactPreState(track.id);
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
  const float* own = result && result->gain ? &*result->gain : nullptr;
  ObjectRecord record(id);
  TALVENReactObjectState* object = record.find();
  if (own == nullptr && remote == nullptr && f == 1.0f) {
    // Nothing overrides the object any more: its own volume, once.
    if (object != nullptr && object->savedGain) {
      engineSetVolumeHook(id, std::clamp(*object->savedGain, 0.0f, 1.0f));
      object->savedGain.reset();
    }
    return;
  }
  if (object == nullptr || !object->savedGain) {
    const auto volume = trackVolumes.find(id);
    record.get().savedGain = volume != trackVolumes.end() ? volume->second : 1.0f;
  }
  const float base = remote ? *remote : own ? *own : *record.get().savedGain;
  const float g = std::clamp(f * base, 0.0f, 4.0f);
  engineSetVolumeHook(id, std::min(g, 1.0f));
}

void applyRemoteSpread(const std::string& id, const std::optional<StepGroupResult>& result, float spread) {
  TALVEN_ASSERT_MAIN_THREAD();
  const float* value = result && result->spread ? &*result->spread : nullptr;
  if (value == nullptr) value = valueIn(TALVENActionRemote::shared().spreads, id);
  ObjectRecord record(id);
  TALVENReactObjectState* object = record.find();
  if (value == nullptr) {
    if (object != nullptr && object->savedSpread) {
      talvenSetSpread(id, *object->savedSpread);
      object->savedSpread.reset();
    }
    return;
  }
  if (object == nullptr || !object->savedSpread) record.get().savedSpread = spread;
  talvenSetSpread(id, std::clamp(*value, 0.0f, 1.0f));
}

void resetReactRuntime() {
  TALVEN_ASSERT_MAIN_THREAD();
  ++generationCounter();
  const TALVENReactObjects& objects = reactObjects();
  // Given back in the order of the ids, whatever the table's order.
  std::vector<const TALVENReactObjects::value_type*> byID;
  byID.reserve(objects.size());
  for (const auto& entry : objects) byID.push_back(&entry);
  std::sort(byID.begin(), byID.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* entry : byID)
    if (entry->second.savedGain) engineSetVolumeHook(entry->first, std::clamp(*entry->second.savedGain, 0.0f, 1.0f));
  for (const auto* entry : byID)
    if (entry->second.savedSpread) talvenSetSpread(entry->first, *entry->second.savedSpread);
  clearRunningSequences();
  // The saved values, trigger states and active actions.
  forgetReactObjects();
  TALVENTriggerBus::shared().removeAll();
  TALVENSceneState::shared().clear();
  restoreAllReactPreStates();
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
