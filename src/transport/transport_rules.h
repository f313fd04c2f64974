#pragma once
// What the floating transport shows and where its scrub bar seeks: the displayed
// time between render blocks, the bar's duration and fraction, and the peak
// meter's colour and fill. Plain maths on values read from the mixer; any thread.
#include "mixer/mixer_constants.h"

#include <cstdint>

// The transport's fixed time base, whatever the device runs at.
inline constexpr double transportFrameRate = static_cast<double>(mixerSampleRate);

// The time the display shows, in seconds. A scrub in progress (scrub_s ≥ 0) wins;
// while playing the display runs on from the last playhead by the time since the
// render thread stamped it (same clock as now_s), never more than 0.1 s ahead,
// so a stalled render thread freezes it there.
double transportShownTime(double scrub_s, int64_t playheadFrame, bool playing, double anchorWall_s, double now_s);

// The scrub bar's length: the content end in seconds, at least 0.001 s.
double scrubDuration(int64_t contentEndFrame);

// t / d clamped to 0 … 1; not a number counts as 0.
double scrubFraction(double time_s, double duration_s);

// The time under a pointer at x in a bar of the width: clamp(x / width, 0, 1) × d,
// not a number counting as 0.
double scrubTimeAt(double x, double width, double duration_s);

// The frame a scrub release seeks to: T × 48,000 truncated.
int64_t scrubSeekFrame(double time_s);

enum class MeterTone { green, yellow, red };
struct PeakMeterReading {
  MeterTone tone = MeterTone::green;
  double fill = 0.0;  // 0 … 1 of the bar's height
  bool operator==(const PeakMeterReading&) const = default;
};
// Green up to 0.6, yellow up to 0.9, red above; the bar is full from 1.0, empty
// for a negative or not-a-number peak.
PeakMeterReading peakMeterReading(float peak);
