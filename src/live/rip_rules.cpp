/*
 * Turns times and levels into the recorder pane's texts and fractions, without keeping any state.
 */
#include "live/rip_rules.h"

#include "core/number_text.h"

#include <algorithm>
#include <cmath>

std::string formatElapsed(double seconds) {
  const double t = std::max(seconds, 0.0);
  const auto s = int64_t(t);
  // Cut, not rounded: 75.25 s reads "01:15.2", and 3661.5 s reads "1:01:01.5".
  const int tenths = int((t - std::floor(t)) * 10.0);
  if (s < 3600) return formatC("%02d:%02d.%d", int(s % 3600 / 60), int(s % 60), tenths);
  return formatC("%d:%02d:%02d.%d", int(s / 3600), int(s % 3600 / 60), int(s % 60), tenths);
}

double levelFraction(const std::vector<float>& levels, int64_t channel) {
  const double p = channel >= 0 && channel < int64_t(levels.size()) ? levels[size_t(channel)] : 0.0;
  if (p < 0.0001) return 0.0;
  // A peak of 0.1 is −20 dB, so (−20 + 60) / 60 = 0.67; 0.001 and below give 0.
  return std::clamp((20.0 * std::log10(p) + 60.0) / 60.0, 0.0, 1.0);
}

double recordingDotOpacity(double elapsed) { return int64_t(2.0 * elapsed) % 2 == 1 ? 0.25 : 1.0; }

// 2.0 and 2.4 s both give 4, so it is due; 2.5 s gives 5 and is not. It stays true for the whole
// half second, so a caller that polls faster must guard against repeats.
bool meterLineDue(double secondsSinceEpoch) { return int64_t(2.0 * secondsSinceEpoch) % 4 == 0; }

std::string meterLine(const std::vector<float>& levels) {
  float peak = 0.0f;
  std::string named;
  for (size_t c = 0; c < levels.size(); ++c) {
    peak = std::max(peak, levels[c]);
    if (levels[c] > 0.001f) named += (named.empty() ? "" : ", ") + std::to_string(c + 1);
  }
  return "Rip-Meter: " + std::to_string(levels.size()) + " Kanaele · Peak " + formatC("%.4f", double(peak)) +
         " · Signal auf [" + named + "]";
}
