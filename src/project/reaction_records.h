#pragma once
// The reaction records a track and a project carry: the trigger definition that
// starts a named action, the continuous rules, the steps of an action's
// sequence and the project's user controls. Plain values with the defaults a
// new record has; the reactive runtime and its editors read and write them, the
// project files store them. Any thread.
//
// Their dictionary forms (spatial.json, reaction presets) are written and read
// in reaction_dictionary.cpp: a key at its default is left out, and reading
// never fails: a missing, mistyped or unfitting value takes the default.
#include "core/keyframe.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The condition that starts the action stored under the same name.
struct TlvTriggerDef {
  std::string src;  // trigger key read from the trigger bus; the action name by default
  float min = 0;    // value window, inclusive, trigger values 0 … 1
  float max = 1;
  double cooldown = 0;           // milliseconds from one fire to the next; 0 or less: none
  int64_t every = 0;             // beats: fire on every beat index divisible by it (1 or more)
  double at = -1;                // seconds of session time: fire once when passed (0 or more); -1 off
  int64_t repeatN = 1;           // passes per fire; 0 repeats until ended from outside
  std::string release = "snap";  // leaving the window: "snap", "glide" or "hold"
  double releaseTime = 200;      // milliseconds of a "glide" release
  friend bool operator==(const TlvTriggerDef&, const TlvTriggerDef&) = default;

  // Action name → definition object; definitions with an empty src are left out.
  static nlohmann::json toDictionary(const std::map<std::string, TlvTriggerDef>& definitions);
  // Empty unless the value is an object whose members are all objects; a
  // member without a non-empty "src" is dropped.
  static std::map<std::string, TlvTriggerDef> fromDictionary(const nlohmann::json* value);
};

// One continuous rule: a trigger value shaped by a curve drives a target.
struct TlvReactRule {
  std::string src;                // trigger key; empty: the track's default trigger
  std::string target = "radius";  // "radius", "height", "offX", "offZ", "speed", "dir", "spread", "gain", "override"
  float amount = 1;               // −1 … 1
  std::string curve = "lin";      // "exp" squares, "log" takes the root, other texts stay linear
  friend bool operator==(const TlvReactRule&, const TlvReactRule&) = default;

  static nlohmann::json toDictionary(const TlvReactRule& rule);
  static TlvReactRule fromDictionary(const nlohmann::json& object);
};

// Every rule in order.
nlohmann::json encodeReactRules(const std::vector<TlvReactRule>& rules);
// An array of objects gives one rule each, a single object one rule; anything
// else (an array holding a non-object too) none.
std::vector<TlvReactRule> decodeReactRules(const nlohmann::json* value);

// One step of an action's sequence.
struct ActionStep {
  std::string cmd = "move";  // "move", "gain", "spread", "param", "reset", "pattern", "toggle", "mute",
                             // "solo", "doppler", "speed", "start", "retrigger", "wait"
  std::string mode = "abs";  // "rel": relative to the group's start value
  TALVENPosition to;         // target of "move", metres, y up
  double amount = 1;         // gain, spread, parameter value, solo rest level or Doppler amount
  std::string obj;           // addressed object id; empty: the object running the sequence
  std::string paramTo;       // pattern parameter changed by "param"
  std::string patternTo;     // pattern chosen by "pattern"
  std::string state;         // "on"/"off" of "toggle" and "doppler"; "off" or other for "mute"/"solo"
  double fade = 0;           // milliseconds, "mute" and "solo"
  double dur = 0;            // milliseconds of playing, "start" and "retrigger"
  double fadeIn = 10;        // milliseconds
  double fadeOut = 10;       // milliseconds
  std::string ease = "lin";  // ease curve name
  float jitter = 0;          // metres, largest random offset per axis of "move"
  double beats = 0;          // step length in beats; for "speed" the new pattern length
  double time = 0;           // step length in milliseconds; wins over beats when above 0
  double bpm = 0;            // tempo of this step's beats; 0: the sequence's tempo
  std::string label;         // shown by the editor only
  friend bool operator==(const ActionStep&, const ActionStep&) = default;

  static nlohmann::json toDictionary(const ActionStep& step);
  static ActionStep fromDictionary(const nlohmann::json& object);
};

// A named action: groups run one after another, the steps of a group together.
using ActionSequence = std::vector<std::vector<ActionStep>>;

// Action name → groups → step objects; actions without groups are left out,
// empty groups are kept.
nlohmann::json encodeActionSequences(const std::map<std::string, ActionSequence>& actions);
// Each member whose value is a list of lists of objects; members of any other
// shape are skipped, empty lists and groups stay. Empty for a non-object.
std::map<std::string, ActionSequence> decodeActionSequences(const nlohmann::json& value);

// A listener-facing control of the project standing for one trigger key.
struct TlvControl {
  std::string id;                           // the trigger key; never empty in a stored control
  std::string label;                        // shown name; may be empty
  std::map<std::string, std::string> i18n;  // language code → translated label
  std::string hint;                         // help text
  std::string kind = "button";              // "button", "toggle", "pad", "slider"
  double value = 1.0;                       // fixed value of a button, toggle or pad
  double from = 0;                          // seconds; 0: no start limit
  double to = 0;                            // seconds; 0 or less: no end
  bool once = false;                        // usable only once
  friend bool operator==(const TlvControl&, const TlvControl&) = default;

  static constexpr std::array<std::string_view, 4> kinds{"button", "toggle", "pad", "slider"};
  // The language codes the editor offers translations for, in its order.
  static constexpr std::array<std::string_view, 10> languages{"en", "de", "es", "fr", "it",
                                                              "pt", "nl", "pl", "ja", "ko"};

  // One object per control in order; controls with an empty id are left out.
  static nlohmann::json encodeList(const std::vector<TlvControl>& controls);
  // Empty unless the value is a list of objects; an object without a non-empty
  // "id" is skipped, duplicates stay.
  static std::vector<TlvControl> decodeList(const nlohmann::json* value);
};
