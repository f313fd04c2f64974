#pragma once
// A neutral element's place and level at a time, read from its trajectory keys
// by straight interpolation: what every scene renderer pans and scales by.
// Plain functions; any thread; nothing allocates.
#include "core/keyframe.h"
#include "core/neutral_scene.h"

// Keys closer than this (seconds) are interpolated over this span, so two keys
// at one time never divide by zero.
inline constexpr double kKeySpanFloor_s = 0.0001;

// The position at time_s: the origin without keys, the first key's at or before
// its time (and for a time that is not a number), the last key's at or after
// its time, else straight between the bracketing keys (the fraction taken in
// double, the coordinates in float).
TALVENPosition positionAt(const TALVENNeutralElement& element, double time_s) noexcept;

// The linear gain at time_s: the element's gainDB plus its keys' gainDB,
// bracketed as positionAt does; exactly 1.0 at 0 dB, else 10^(dB/20) in float.
float gainAt(const TALVENNeutralElement& element, double time_s) noexcept;

// The gain across one step of `frames` frames that starts at time_s, for a
// renderer that evaluates gains once a step: the gain at the step's first
// frame and the change per frame that reaches the gain at the next step's
// first frame. Ramping between the evaluations keeps a fade's level where its
// keys put it; holding each one would sound it up to a step late.
struct TALVENGainRamp {
  float first = 1.0f;
  float perFrame = 0.0f;
  float at(size_t frame) const noexcept { return first + perFrame * static_cast<float>(frame); }
};
TALVENGainRamp gainRampAt(const TALVENNeutralElement& element, double time_s, size_t frames, double rate) noexcept;
