#pragma once
// What a step row writes: one field of one step of a trigger's sequence, the
// step found by its address (object, trigger key, group, index in the group)
// at the moment of the write. A write whose object, sequence, group or step is
// gone does nothing; one that lands stores the sequence through one change of
// the track list, marks the project dirty and schedules the live push.
// Main thread only.
#include "core/keyframe.h"

#include <cstdint>
#include <string>

class EditProject;

struct TlvStepAddress {
  std::string trackId;
  std::string key;
  int64_t group = 0;
  int64_t step = 0;
};

void setStepParamTo(EditProject& edit, const TlvStepAddress& at, std::string paramTo);
void setStepPatternTo(EditProject& edit, const TlvStepAddress& at, std::string patternTo);
void setStepMode(EditProject& edit, const TlvStepAddress& at, std::string mode);
void setStepEase(EditProject& edit, const TlvStepAddress& at, std::string ease);
void setStepState(EditProject& edit, const TlvStepAddress& at, std::string state);
// Stored as given.
void setStepAmount(EditProject& edit, const TlvStepAddress& at, double amount);
// These store at least 0.
void setStepJitter(EditProject& edit, const TlvStepAddress& at, double jitter_m);
void setStepTime(EditProject& edit, const TlvStepAddress& at, double time_ms);
void setStepBeats(EditProject& edit, const TlvStepAddress& at, double beats);
void setStepFade(EditProject& edit, const TlvStepAddress& at, double fade_ms);
void setStepDur(EditProject& edit, const TlvStepAddress& at, double dur_ms);
// One component (0 x, 1 y, 2 z) of the move target, as given.
void setStepToAxis(EditProject& edit, const TlvStepAddress& at, int axis, float value_m);

// The accepted pick of a move step's target: mode "abs", then x, y and z, each
// its own write. The pick names the command of the step it was started on;
// when the step at the address has another command by now (its sequence was
// replaced meanwhile), nothing is written.
void applyPickedTarget(EditProject& edit, const TlvStepAddress& at, const std::string& cmd, TALVENPosition picked);
