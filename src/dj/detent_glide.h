#pragma once
// The arithmetic of a slider's detent: where its marker sits, and the return
// to it, at once or as a glide that moves a fixed number of slider units per
// second and always ends exactly on the detent. Plain values, any thread.
#include "app/value_range.h"

#include <optional>

// Ticks of a glide per second.
inline constexpr int kDetentTicksPerSecond = 60;
// The marker's width and height, in points; it stands centred on its value.
inline constexpr double kDetentMarkerWidth = 26;
inline constexpr double kDetentMarkerHeight = 18;
// Within this distance of the detent the marker's arrow is drawn in the full tint.
inline constexpr float kDetentNear = 0.01f;

// A running glide: each step moves `running` by `step` towards `detent`.
struct DetentGlide {
  float running = 0;
  float detent = 0;
  float step = 0;       // slider units per tick
  float direction = 1;  // +1 upwards, -1 downwards

  struct Step {
    float value;
    bool done;  // the detent is reached: value is exactly the detent
  };
  // In float arithmetic, as the values are delivered.
  Step next();
};

// How a return starts: either one value now (snap, already there, or no
// speed), or a glide from the value to the detent.
struct DetentReturn {
  std::optional<float> now;
  std::optional<DetentGlide> glide;
};
// speed: slider units per second.
DetentReturn startDetentReturn(bool snap, float value, float detent, float speed);

// The detent's place in the range, 0 … 1 unclamped; 0.5 for an empty span.
double detentFraction(float detent, ClosedRange<float> range);
// The marker's left edge in a reader `width` wide: centred on the fraction,
// never left of 0.
double detentMarkerX(double width, double fraction);
