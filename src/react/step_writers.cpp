/*
 * Changes single fields of steps stored in the project. Each setter wraps its field change in a
 * function for writeStep, which finds the step through stepAt, changes a copy, stores it back with
 * rewriteTrack and then marks the project dirty. The address is looked up anew for each write, so
 * nothing is held between calls. applyPickedTarget chains several such writes behind one check of
 * the command.
 */
#include "react/step_writers.h"

#include "platform/thread_checks.h"
#include "project/edit_project.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// The step at the address as the project holds it now.
const ActionStep* stepAt(const EditProject& edit, const TlvStepAddress& at) {
  // The address is resolved from the outside in: object, trigger key, group, step. The result
  // points into the project's own data, so it must not be used after a write.
  const std::optional<size_t> index = edit.trackIndex(at.trackId);
  if (!index) return nullptr;
  const auto& actions = edit.tracks()[*index].actions;
  const auto sequence = actions.find(at.key);
  // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
  if (sequence == actions.end() || at.group < 0 || static_cast<uint64_t>(at.group) >= sequence->second.size())
    return nullptr;
  const auto& group = sequence->second[static_cast<size_t>(at.group)];
  if (at.step < 0 || static_cast<uint64_t>(at.step) >= group.size()) return nullptr;
  return &group[static_cast<size_t>(at.step)];
}

// A copy of the step with the one field changed goes back to its address.
// Everything runs on the main thread, so the address found for the copy is
// still the address the copy is stored at.
void writeStep(EditProject& edit, const TlvStepAddress& at, const std::function<void(ActionStep&)>& change) {
  TALVEN_ASSERT_MAIN_THREAD();
  const ActionStep* now = stepAt(edit, at);
  if (now == nullptr) return;
  // The change works on a copy because stepAt gives read access only; the stored step stays as it
  // was until rewriteTrack.
  ActionStep changed = *now;
  change(changed);
  edit.rewriteTrack(at.trackId, [&](EditTrack& t) {
    // Nothing is checked here: the map's operator[] would add a missing key and the vector indices
    // are taken as they are. The lookup above must therefore have succeeded with nothing changed
    // since. The copy is moved out, so the function can deliver it only once.
    t.actions[at.key][static_cast<size_t>(at.group)][static_cast<size_t>(at.step)] = std::move(changed);
  });
  edit.markDirtyAndPush();
}

}  // namespace

void setStepParamTo(EditProject& edit, const TlvStepAddress& at, std::string paramTo) {
  // The text is captured by reference and moved, which works because writeStep runs the change at
  // most once and before it returns.
  writeStep(edit, at, [&](ActionStep& s) { s.paramTo = std::move(paramTo); });
}
void setStepPatternTo(EditProject& edit, const TlvStepAddress& at, std::string patternTo) {
  writeStep(edit, at, [&](ActionStep& s) { s.patternTo = std::move(patternTo); });
}
void setStepMode(EditProject& edit, const TlvStepAddress& at, std::string mode) {
  writeStep(edit, at, [&](ActionStep& s) { s.mode = std::move(mode); });
}
void setStepEase(EditProject& edit, const TlvStepAddress& at, std::string ease) {
  writeStep(edit, at, [&](ActionStep& s) { s.ease = std::move(ease); });
}
void setStepState(EditProject& edit, const TlvStepAddress& at, std::string state) {
  writeStep(edit, at, [&](ActionStep& s) { s.state = std::move(state); });
}
void setStepAmount(EditProject& edit, const TlvStepAddress& at, double amount) {
  writeStep(edit, at, [&](ActionStep& s) { s.amount = amount; });
}
void setStepJitter(EditProject& edit, const TlvStepAddress& at, double jitter_m) {
  // The lower bound is applied in double, before narrowing to the float field: -0.5 is stored as
  // 0.
  writeStep(edit, at, [&](ActionStep& s) { s.jitter = static_cast<float>(std::max(jitter_m, 0.0)); });
}
void setStepTime(EditProject& edit, const TlvStepAddress& at, double time_ms) {
  // A time of 0 hands the step's length back to its beats, since the length sums use the time only
  // when it is above 0.
  writeStep(edit, at, [&](ActionStep& s) { s.time = std::max(time_ms, 0.0); });
}
void setStepBeats(EditProject& edit, const TlvStepAddress& at, double beats) {
  writeStep(edit, at, [&](ActionStep& s) { s.beats = std::max(beats, 0.0); });
}
void setStepFade(EditProject& edit, const TlvStepAddress& at, double fade_ms) {
  writeStep(edit, at, [&](ActionStep& s) { s.fade = std::max(fade_ms, 0.0); });
}
void setStepDur(EditProject& edit, const TlvStepAddress& at, double dur_ms) {
  writeStep(edit, at, [&](ActionStep& s) { s.dur = std::max(dur_ms, 0.0); });
}
void setStepToAxis(EditProject& edit, const TlvStepAddress& at, int axis, float value_m) {
  writeStep(edit, at, [&](ActionStep& s) {
    // Another axis number leaves the target alone, yet writeStep still stores the step and marks
    // the project dirty.
    if (axis == 0) s.to.x = value_m;
    else if (axis == 1) s.to.y = value_m;
    else if (axis == 2) s.to.z = value_m;
  });
}

void applyPickedTarget(EditProject& edit, const TlvStepAddress& at, const std::string& cmd, TALVENPosition picked) {
  const ActionStep* now = stepAt(edit, at);
  // Compared before the first write, so a mismatch leaves the mode untouched as well.
  if (now == nullptr || now->cmd != cmd) return;
  // From here on the pointer from stepAt is no longer used; each axis write finds the step again.
  edit.setTrackActionStepMode(at.trackId, at.key, at.group, at.step, "abs");
  setStepToAxis(edit, at, 0, picked.x);
  setStepToAxis(edit, at, 1, picked.y);
  setStepToAxis(edit, at, 2, picked.z);
}
