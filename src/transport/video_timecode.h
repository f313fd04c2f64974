#pragma once
// The video window's texts: its SMPTE timecode of the transport (hours wrap at
// 24, the start read from the project's start text itself, never dropping
// frames), the offset and frame-rate captions and the offset stepper's step.
// Named apart from the ruler's formatSMPTE, whose rules differ. Any thread.
#include <string>
#include <string_view>

// "HH:MM:SS:FF" of the start text plus the transport time, at the frame rate
// rounded to whole frames (below 2 counts as 1). The start is "h:m:s:f" with
// empty pieces dropped; any other number of pieces, or a piece that is not a
// whole number, adds nothing for the whole text or that piece respectively.
std::string videoTimecode(double time_s, double fps, std::string_view startText);

// "%+.3f s": "+0.000 s", "-1.500 s".
std::string videoOffsetText(double offset_s);
// "%.3g fps": "24 fps" for 23.976, "59.9 fps" for 59.94.
std::string videoFpsText(double fps);
// One project frame, 1 / max(fps, 1) s; 1 s for a rate below 1 or not a number.
double videoOffsetStep(double fps);

// The stepper's bounds, seconds.
inline constexpr double videoOffsetLimit_s = 600.0;
