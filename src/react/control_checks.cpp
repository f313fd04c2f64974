/*
 * Compares the user controls with the keys that reactive tracks use and turns each mismatch into a
 * localized finding. controlWarnings gathers the used keys, walks the controls once while
 * recording their ids, and then looks for used keys that no control carries. controlKindFits holds
 * the test of kind against key on its own, so callers can ask it without running the whole check.
 */
#include "react/control_checks.h"

#include "core/localized_text.h"
#include "react/trigger_keys.h"

#include <set>
#include <unordered_set>

namespace {

// The keys reactive objects listen to: their sequences' keys (the stored
// definition's source where there is one), their rules' non-empty sources and
// their default triggers.
std::set<std::string> usedKeys(const std::vector<EditTrack>& tracks) {
  std::set<std::string> used;
  for (const EditTrack& track : tracks) {
    if (!track.reactive) continue;
    for (const auto& entry : track.actions) {
      const auto def = track.triggers.find(entry.first);
      // A stored definition wins over the entry's own key: an action under "a" whose definition
      // has the source "b" counts as "b".
      used.insert(def != track.triggers.end() ? def->second.src : entry.first);
    }
    for (const TlvReactRule& rule : track.react)
      if (!rule.src.empty()) used.insert(rule.src);
    if (!track.defaultTrigger.empty()) used.insert(track.defaultTrigger);
  }
  return used;
}

}  // namespace

bool controlKindFits(std::string_view kind, std::string_view id) {
  const bool valueKind = kind == "toggle" || kind == "slider";
  // Exactly one of the two must hold: a slider on an impulse key gives true != true, so false; a
  // pad on it gives false != true, so true.
  return valueKind != isImpulseTrigger(id);
}

std::vector<TlvControlWarning> controlWarnings(const std::vector<TlvControl>& controls,
                                               const std::vector<EditTrack>& tracks) {
  // Ordered, so the orphans come in ascending key order.
  const std::set<std::string> used = usedKeys(tracks);
  std::vector<TlvControlWarning> found;
  std::unordered_set<std::string> seen;
  for (const TlvControl& c : controls) {
    const auto warn = [&](const QString& text) { found.push_back({c.id, text}); };
    if (c.label.empty()) warn(talvenLocalized(QStringLiteral("ctrl_warn_nolabel")));
    if (!used.contains(c.id)) warn(talvenLocalized(QStringLiteral("ctrl_warn_deaf")));
    // An end of 0 or less counts as open: from 5 to 3 warns, from 5 to 0 does not.
    if (c.to > 0 && c.from > c.to) warn(talvenLocalized(QStringLiteral("ctrl_warn_window")));
    if (!controlKindFits(c.kind, c.id)) warn(talvenLocalized(QStringLiteral("ctrl_warn_kind")));
    if (seen.contains(c.id)) warn(talvenLocalized(QStringLiteral("ctrl_warn_dupe")));
    seen.insert(c.id);
  }
  // Runs after the loop because it needs the ids of all controls in seen.
  for (const std::string& key : used)
    if (key.starts_with("app.") && !seen.contains(key))
      found.push_back({key, talvenLocalized(QStringLiteral("ctrl_warn_orphan"))});
  return found;
}

std::string_view kindIcon(std::string_view kind) {
  if (kind == "toggle") return "switch.2";
  if (kind == "pad") return "hand.point.up.left";
  if (kind == "slider") return "slider.horizontal.3";
  return "button.programmable";
}
