// The reactions kept on a track as the reaction editor reads and edits them: the
// trigger definitions by name, the action sequence of the same name, and the
// continuous rules. A trigger and its sequence share one name, so renames move both.
#include "core/log.h"
#include "project/edit_project.h"
#include "project/step_sequence.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace {

// The name a trigger is renamed to: dots and blanks become "_" (blanks before
// the trim, so outer blanks stay as "_"), then outer white space goes.
std::string cleanedTriggerName(std::string name) {
  std::ranges::replace(name, '.', '_');
  std::ranges::replace(name, ' ', '_');
  return QString::fromStdString(name).trimmed().toStdString();
}

// A name another sequence of the track holds is refused with a line in the log.
bool refusesTakenName(const EditTrack& track, const std::string& name) {
  if (!track.actions.contains(name)) return false;
  talvenLog(TALVENLogLevel::error, "Trigger-Name schon belegt: " + name);
  return true;
}

template <typename List>
bool holdsIndex(const List& list, int64_t index) {
  return index >= 0 && static_cast<uint64_t>(index) < list.size();
}

}  // namespace

TlvTriggerDef EditProject::trackTrigger(const std::string& trackId, const std::string& name) const {
  if (const std::optional<size_t> index = trackIndex(trackId)) {
    const auto& triggers = tracks_[*index].triggers;
    if (const auto stored = triggers.find(name); stored != triggers.end()) return stored->second;
  }
  return TlvTriggerDef{.src = name};
}

void EditProject::setTrackTrigger(const std::string& trackId, const std::string& name, TlvTriggerDef definition) {
  if (definition.src.empty()) definition.src = name;
  if (editTrack(trackId, [&](EditTrack& t) { t.triggers[name] = std::move(definition); })) markDirtyAndPush();
}

void EditProject::renameTrackTrigger(const std::string& trackId, const std::string& oldName,
                                     const std::string& wanted) {
  const std::optional<size_t> index = trackIndex(trackId);
  if (!index) return;
  const TlvTriggerDef definition = trackTrigger(trackId, oldName);
  // The source the trigger listens to stays whatever it is called.
  const std::string base = definition.src.empty() ? oldName : definition.src;
  std::string name = cleanedTriggerName(wanted);
  if (name.empty()) name = base;
  if (name == oldName) return;
  if (refusesTakenName(tracks_[*index], name)) return;
  editTrack(trackId, [&](EditTrack& t) {
    t.triggers.erase(oldName);
    // The definition moves along, also back under its own source, so that the
    // window, cooldown and release set for the trigger survive a cleared name.
    TlvTriggerDef moved = definition;
    moved.src = base;
    t.triggers[name] = std::move(moved);
    if (auto sequence = t.actions.extract(oldName)) {
      sequence.key() = name;
      t.actions.insert(std::move(sequence));
    }
  });
  markDirtyAndPush();
}

void EditProject::renameTrackAction(const std::string& trackId, const std::string& oldName,
                                    const std::string& newName) {
  const std::optional<size_t> index = trackIndex(trackId);
  if (!index || oldName == newName || !tracks_[*index].actions.contains(oldName)) return;
  // Another row's sequence and definition are never overwritten by a move.
  if (refusesTakenName(tracks_[*index], newName)) return;
  editTrack(trackId, [&](EditTrack& t) {
    t.actions.insert_or_assign(newName, std::move(t.actions.extract(oldName).mapped()));
    if (auto trigger = t.triggers.extract(oldName)) {
      // A dotted name is a trigger key of its own: the trigger listens to it.
      if (newName.find('.') != std::string::npos) trigger.mapped().src = newName;
      t.triggers.insert_or_assign(newName, std::move(trigger.mapped()));
    }
  });
  markDirtyAndPush();
}

std::vector<TrackActionStep> EditProject::trackActionSteps(const std::string& trackId,
                                                           const std::string& name) const {
  std::vector<TrackActionStep> steps;
  const std::optional<size_t> index = trackIndex(trackId);
  if (!index) return steps;
  const auto& actions = tracks_[*index].actions;
  const auto sequence = actions.find(name);
  if (sequence == actions.end()) return steps;
  for (size_t g = 0; g < sequence->second.size(); ++g)
    for (size_t k = 0; k < sequence->second[g].size(); ++k) steps.push_back({g, k, sequence->second[g][k]});
  return steps;
}

std::string EditProject::trackActionLabel(const std::string& trackId, const std::string& name) const {
  const std::vector<TrackActionStep> steps = trackActionSteps(trackId, name);
  // The first entry is step 0 of group 0 only when group 0 has steps.
  if (steps.empty() || steps.front().group != 0) return {};
  return steps.front().action.label;
}

void EditProject::setTrackActionStepMode(const std::string& trackId, const std::string& name, int64_t group,
                                         int64_t step, std::string mode) {
  const std::optional<size_t> index = trackIndex(trackId);
  if (!index) return;
  const auto& actions = tracks_[*index].actions;
  const auto sequence = actions.find(name);
  if (sequence == actions.end() || !holdsIndex(sequence->second, group) ||
      !holdsIndex(sequence->second[static_cast<size_t>(group)], step))
    return;
  editTrack(trackId, [&](EditTrack& t) {
    t.actions[name][static_cast<size_t>(group)][static_cast<size_t>(step)].mode = std::move(mode);
  });
  markDirtyAndPush();
}

void EditProject::stretchTrackActions(const std::string& trackId, const std::string& name, double factor) {
  const std::optional<size_t> index = trackIndex(trackId);
  if (!index || !tracks_[*index].actions.contains(name)) return;
  editTrack(trackId, [&](EditTrack& t) {
    ActionSequence& sequence = t.actions[name];
    sequence = stretchActionSequence(std::move(sequence), factor);
  });
  markDirtyAndPush();
}

template <typename Edit>
void EditProject::editReactRule(const std::string& trackId, int64_t index, Edit&& edit) {
  const std::optional<size_t> track = trackIndex(trackId);
  if (!track || !holdsIndex(tracks_[*track].react, index)) return;
  editTrack(trackId, [&](EditTrack& t) { edit(t.react, static_cast<size_t>(index)); });
  markDirtyAndPush();
}

void EditProject::removeTrackReactRule(const std::string& trackId, int64_t index) {
  editReactRule(trackId, index, [](std::vector<TlvReactRule>& rules, size_t i) {
    rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(i));
  });
}

void EditProject::setTrackReactSource(const std::string& trackId, int64_t index, std::string source) {
  editReactRule(trackId, index, [&](std::vector<TlvReactRule>& rules, size_t i) { rules[i].src = std::move(source); });
}

void EditProject::setTrackReactTarget(const std::string& trackId, int64_t index, std::string target) {
  editReactRule(trackId, index,
                [&](std::vector<TlvReactRule>& rules, size_t i) { rules[i].target = std::move(target); });
}

void EditProject::setTrackReactAmount(const std::string& trackId, int64_t index, float amount) {
  // Not a number gives no effect rather than an amount no project file can hold.
  const float limited = std::isnan(amount) ? 0.0f : std::clamp(amount, -1.0f, 1.0f);
  editReactRule(trackId, index, [&](std::vector<TlvReactRule>& rules, size_t i) { rules[i].amount = limited; });
}
