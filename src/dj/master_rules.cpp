/*
 * Turns speaker counts, peaks and loudness values into what the master section shows. The tests
 * for silence and for no reading are negated, so a NaN takes the same way out as a value that is
 * too low.
 */
#include "dj/master_rules.h"

#include "core/number_text.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr size_t kMaxMeters = 16;
constexpr size_t kWideMetersUpTo = 8;
constexpr float kPeakFloorDB = -60.0f;
constexpr float kSilentPeak = 0.0001f;
}  // namespace

int djMeterCount(size_t speakers) { return static_cast<int>(speakers < 3 ? 2 : std::min(speakers, kMaxMeters)); }

double djMeterWidth(size_t speakers) { return speakers <= kWideMetersUpTo ? 7 : 4; }

float djPeakDB(float peak) {
  if (!(peak > kSilentPeak)) return kPeakFloorDB;
  // A peak of 0.5 gives about -6 dB; 0.0005 would give about -66 and is raised to the -60 floor.
  return std::max(20.0f * std::log10(peak), kPeakFloorDB);
}

std::string djPeakText(float peak) { return formatC("%.1f dB", static_cast<double>(djPeakDB(peak))); }

std::string djLoudnessText(float lufs) {
  if (!(lufs > kDJNoLoudness)) return "\u2014";
  return formatC("%.1f", static_cast<double>(lufs));
}

DJLoudnessBand djLoudnessBand(float lufs, float target_lufs) {
  if (!(lufs > kDJNoLoudness)) return DJLoudnessBand::none;
  // The larger limit must be tested first, or red would never be reached. Against a target of -14,
  // a reading of -12.5 is 1.5 above and orange, while -21 is 7 below and blue.
  const float d = lufs - target_lufs;
  if (d > 3) return DJLoudnessBand::red;
  if (d > 1) return DJLoudnessBand::orange;
  if (d < -6) return DJLoudnessBand::blue;
  return DJLoudnessBand::green;
}
