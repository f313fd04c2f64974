/*
 * Answers the questions of the trigger and rule lists from the values passed in, and changes
 * neither track, rule nor preset. The key decides most answers: its place in the catalogue, a dot
 * in it, or one of two fixed session names.
 */
#include "react/react_lists_rules.h"

#include "core/number_text.h"
#include "react/preset_library.h"
#include "react/trigger_keys.h"

#include <algorithm>

const std::array<std::string_view, 9> reactRuleTargets{"radius", "speed",  "height", "dir",     "offX",
                                                       "offZ",   "spread", "gain",   "override"};

std::vector<TlvKeyItem> triggerKeyItems(const EditTrack& track, std::string_view key) {
  std::vector<TlvKeyItem> items;
  bool ownListed = false;
  for (const TlvTriggerCatalogueEntry& entry : triggerCatalogue) {
    const bool own = entry.key == key;
    ownListed = ownListed || own;
    // Moving onto a key another row holds would overwrite that row.
    items.push_back({std::string(entry.key), entry.symbol, own || !track.actions.contains(std::string(entry.key))});
  }
  if (!ownListed) items.push_back({std::string(key), {}, true});
  return items;
}

std::string triggerNameText(std::string_view key) {
  return key.find('.') == std::string_view::npos ? std::string(key) : std::string();
}

// The two session keys are compared before the impulse test, so they get their own classes
// whatever that test says of them.
TlvTriggerClass triggerClass(std::string_view source) {
  if (source == "session.beat") return TlvTriggerClass::beat;
  if (source == "session.time") return TlvTriggerClass::time;
  return isImpulseTrigger(source) ? TlvTriggerClass::impulse : TlvTriggerClass::value;
}

ActionSequence labelledPresetSequence(const TlvPreset& preset) {
  ActionSequence seq = preset.seq;
  if (!seq.empty() && !seq.front().empty()) seq.front().front().label = preset.id;
  return seq;
}

// Returns a reference into the rule or the track, so the result must not outlive either.
const std::string& ruleSourceShown(const TlvReactRule& rule, const EditTrack& track) {
  return rule.src.empty() ? track.defaultTrigger : rule.src;
}

std::string ruleAmountText(float amount) {
  return formatC("%+.2f", amount == 0 ? 0.0 : static_cast<double>(amount));
}
