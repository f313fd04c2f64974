#pragma once
// Keyframe automation of package tracks: positions, movements and keyframes as
// spatial.json carries them, and their evaluation at a playback time. Plain
// values; evaluation is allocation-free and callable from any thread.
#include "core/package_types.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// A position in scene units: x to the right, y up, z to the front, listener at the origin.
struct TALVENPosition {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const TALVENPosition&, const TALVENPosition&) = default;
};

// One keyframe. Each value stands on its own: a keyframe without a value
// interrupts that value's travel (see evaluateKeyframes).
struct TALVENKeyframe {
  double time = 0;  // seconds on the playback timeline
  std::optional<TALVENPosition> position;
  std::optional<float> volume;       // linear gain
  std::optional<double> bpm;         // decoded, not applied
  std::optional<float> pitchShift;   // semitones
  std::optional<float> spread;       // 0 (point) … 1
  std::optional<float> distance;     // decoded, not applied
  std::optional<float> reverbBlend;  // reverb send level
  std::optional<float> occlusion;    // decoded, not applied
  std::optional<float> obstruction;  // decoded, not applied
  // How the values travel from this keyframe to the next; absent means smooth.
  std::optional<TALVENInterpolation> interpolation;
  friend bool operator==(const TALVENKeyframe&, const TALVENKeyframe&) = default;
};

// The keyframes of one track, in ascending time order (players search, never sort).
struct TALVENMovement {
  std::string trackId;
  std::vector<TALVENKeyframe> keyframes;
  friend bool operator==(const TALVENMovement&, const TALVENMovement&) = default;
};

// The values a track takes at one time. An empty value means "leave it as it
// was": the two keyframes around the time do not both carry it.
struct TALVENKeyframeSample {
  std::optional<TALVENPosition> position;
  std::optional<float> volume;
  std::optional<float> pitchShift;
  std::optional<float> spread;
  std::optional<float> reverbBlend;
};

// What a linear first segment gives before its first keyframe: the first
// keyframe's values (clamp), or the segment extended backwards (extend, the
// playback engine's motion).
enum class TALVENLinearLeadIn { clamp, extend };

// The values of a keyframe list at playback time t (seconds). The current
// keyframe is the last one at or before t (the first one before the list
// starts), the next is the one after it (itself at the end). The fraction
// between them is shaped by the current keyframe's interpolation: step jumps at
// the next keyframe, linear is clamped to [0, 1] (below 0 only with
// TALVENLinearLeadIn::extend), smooth (also when absent) is the clamped
// smoothstep f·f·(3 − 2f). An empty list gives an empty sample.
TALVENKeyframeSample evaluateKeyframes(std::span<const TALVENKeyframe> keyframes, double t,
                                       TALVENLinearLeadIn leadIn = TALVENLinearLeadIn::clamp) noexcept;
