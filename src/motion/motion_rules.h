#pragma once
// The numbers behind the motion section's controls, free of any view: the
// loop length that fits one pattern cycle to a clip, the stored values of the
// two tempo sliders, the stage tempo as shown, and the pattern a reset puts back.
#include "project/pattern_params.h"

#include <optional>
#include <string_view>

// One pattern cycle's length in seconds for a clip: its end (trimEnd when it
// is set, else the duration) minus trimStart. None for a clip of 0.05 s or
// less: such a loop length would make the motion driver spin through whole
// cycles on every tick (or divide by zero), so fitting leaves the track alone.
std::optional<double> clipLoopSeconds(double duration, double trimStart, double trimEnd);

// The own-tempo slider's value as stored: 40 … 240 BPM, whole numbers.
double storedOwnBPM(double value);
// The loop-seconds slider's value as stored: 0.5 … 600 s to the nearest 0.1.
double storedLoopSeconds(double value);
// The stage tempo as the section shows it: to the nearest whole number.
int shownStageBPM(double stageBPM);

// What the section's reset puts back; the source, the tempo and the switch stay.
struct MotionReset {
  static constexpr std::string_view patternID = "circle";
  static constexpr double beats = 4;
  static constexpr PatternParams params{};
};
