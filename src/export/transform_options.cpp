/*
 * Changes only a copy, so the loudness typed in the pane survives a run that uses a preset.
 */
#include "export/transform_options.h"

#include "analysis/loudness_target.h"

TALVENTransformOpts resolvePreset(const TALVENTransformOpts& opts, std::string_view presetID) {
  TALVENTransformOpts run = opts;
  if (run.gainMode != "lufs") return run;
  if (const auto target = TALVENLoudnessTarget::byID(presetID)) run.targetLUFS = target->lufsTarget;
  return run;
}
