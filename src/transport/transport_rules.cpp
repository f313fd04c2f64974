/*
 * Converts the mixer's frame counts and peak into the seconds, fraction, tone and fill the
 * transport shows, all through transportFrameRate and clamped to range. Nothing here keeps state.
 */
#include "transport/transport_rules.h"

#include <algorithm>
#include <cmath>

double transportShownTime(double scrub_s, int64_t playheadFrame, bool playing, double anchorWall_s, double now_s) {
  if (scrub_s >= 0) return scrub_s;
  const double t0 = static_cast<double>(playheadFrame) / transportFrameRate;
  if (!playing) return t0;
  // The playhead moves once per render block; interpolate between blocks.
  return std::min(t0 + std::max(0.0, now_s - anchorWall_s), t0 + 0.1);
}

double scrubDuration(int64_t contentEndFrame) {
  return std::max(static_cast<double>(contentEndFrame) / transportFrameRate, 0.001);
}

double scrubFraction(double time_s, double duration_s) {
  const double f = time_s / duration_s;
  // 0 / 0 is not a number, which std::clamp would pass through; a positive x over zero width gives
  // infinity and so 1.
  return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

double scrubTimeAt(double x, double width, double duration_s) { return scrubFraction(x, width) * duration_s; }

int64_t scrubSeekFrame(double time_s) { return static_cast<int64_t>(time_s * transportFrameRate); }

PeakMeterReading peakMeterReading(float peak) {
  // Negated so that not a number, failing the comparison, lands here too.
  if (!(peak >= 0.0f)) return {MeterTone::green, 0.0};
  const double p = peak;
  if (peak <= 0.6f) return {MeterTone::green, p};
  if (peak <= 0.9f) return {MeterTone::yellow, p};
  return {MeterTone::red, std::min(p, 1.0)};
}
