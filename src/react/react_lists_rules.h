#pragma once
// The arithmetic of the reaction editor's trigger and rule lists: what the key
// picker of a trigger row offers, what its name field shows, the class of a
// trigger for its condition editor, the sequence a preset puts under a key,
// the targets a continuous rule drives and the text of a rule's amount. Plain
// functions over project values; any thread.
#include "project/edit_track.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TlvPreset;

// The 9 targets a continuous rule can drive, in the order the picker lists them.
extern const std::array<std::string_view, 9> reactRuleTargets;

// One item of a trigger row's key picker.
struct TlvKeyItem {
  std::string key;
  std::string_view symbol;  // empty for the row's own key outside the catalogue
  bool enabled = true;      // false for a key another row of the object uses
  friend bool operator==(const TlvKeyItem&, const TlvKeyItem&) = default;
};
// Every catalogue key, those another row uses disabled, then the row's own key
// when it is not a catalogue key.
std::vector<TlvKeyItem> triggerKeyItems(const EditTrack& track, std::string_view key);

// The name field's text: the key when it holds no ".", else empty.
std::string triggerNameText(std::string_view key);

// The class the condition editor works in, by the trigger's source (the stored
// definition's, else the key): 1 "session.beat", 2 "session.time", 0 another
// impulse key, 3 a value key.
enum class TlvTriggerClass : int64_t { impulse = 0, beat = 1, time = 2, value = 3 };
TlvTriggerClass triggerClass(std::string_view source);

// The preset's steps with the preset's id as the label of the first step of
// its first group (when that group has a step).
ActionSequence labelledPresetSequence(const TlvPreset& preset);

// The source a rule row shows: the rule's own, else the object's default trigger.
const std::string& ruleSourceShown(const TlvReactRule& rule, const EditTrack& track);
// "%+.2f" in the C locale; a negative zero reads "+0.00".
std::string ruleAmountText(float amount);
