/*
 * Gathers the trigger sources that reactive tracks listen to and finds a symbol for a key.
 * collectUsedTriggers resolves each key a track offers to its source and merges equal sources into
 * one entry, noting the alias and the object's name. The entry's subtitle later chooses between
 * those two lists.
 */
#include "react/used_triggers.h"

#include "react/trigger_keys.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace {

void appendOnce(std::vector<std::string>& list, const std::string& text) {
  // A linear search instead of a set keeps the order of first appearance.
  if (std::ranges::find(list, text) == list.end()) list.push_back(text);
}

// The families' symbols for keys outside the catalogue, tested in this order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> familyIcons{{
    {"sensor.", "gyroscope"},
    {"bio.", "heart.fill"},
    {"env.", "leaf.fill"},
    {"gps.", "location.fill"},
    {"session.", "clock"},
}};

}  // namespace

std::string TlvUsedTrigger::subtitle() const {
  std::vector<std::string> shown;
  for (const std::string& name : names)
    if (name != key) shown.push_back(name);
  // Objects stand in only when no other name is left: "kick" and "snare" give "kick · snare",
  // whoever listens.
  if (shown.empty()) shown = objects;
  std::string text;
  for (const std::string& part : shown) {
    if (!text.empty()) text += " · ";
    text += part;
  }
  return text;
}

std::vector<TlvUsedTrigger> collectUsedTriggers(const std::vector<EditTrack>& tracks) {
  // std::map orders its keys by byte, which is the list's order.
  std::map<std::string, TlvUsedTrigger> used;
  for (const EditTrack& track : tracks) {
    if (!track.reactive) continue;
    // May hold the same key several times; the map and appendOnce fold the repeats.
    std::vector<std::string> offered;
    for (const auto& entry : track.actions) offered.push_back(entry.first);
    for (const TlvReactRule& rule : track.react)
      if (!rule.src.empty()) offered.push_back(rule.src);
    if (!track.defaultTrigger.empty()) offered.push_back(track.defaultTrigger);
    for (const std::string& k : offered) {
      const auto def = track.triggers.find(k);
      // Resolved one level only: "kick" defined with source "sensor.touch" is filed under
      // "sensor.touch" with "kick" among its names, and that source is not looked up again.
      const std::string& source = def != track.triggers.end() ? def->second.src : k;
      if (source.empty()) continue;
      // Finds the entry an earlier track or key made, so key and kind are filled in only once.
      auto [it, added] = used.try_emplace(source);
      TlvUsedTrigger& entry = it->second;
      if (added) {
        entry.key = source;
        entry.isImpulse = isImpulseTrigger(source);
      }
      if (k != source) appendOnce(entry.names, k);
      appendOnce(entry.objects, track.name);
    }
  }
  std::vector<TlvUsedTrigger> list;
  list.reserve(used.size());
  for (auto& entry : used) list.push_back(std::move(entry.second));
  return list;
}

std::string_view triggerIcon(std::string_view key) {
  // The exact match must come first, or "sensor.touch" would get its family's "gyroscope" instead
  // of "hand.tap".
  for (const TlvTriggerCatalogueEntry& entry : triggerCatalogue)
    if (entry.key == key) return entry.symbol;
  // "app." has no family symbol, so an "app." key outside the catalogue falls through to the bolt.
  for (const auto& [prefix, icon] : familyIcons)
    if (key.starts_with(prefix)) return icon;
  return "bolt.fill";
}
