/*
 * Maps lane values to pixels and back and writes them as text, with one table of ranges behind
 * both directions. laneTimeValueAt undoes laneValueY for values within the range, apart from float
 * rounding.
 */
#include "timeline/lanes/lane_rules.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>

namespace timeline {

namespace {

// The first entry doubles as the fallback for unknown names, so the order matters.
constexpr std::array<LaneScale, 4> kLanes{{
    {"x", "lane_lr", "lane_x_hi", "lane_x_lo", -5, 5},
    {"y", "lane_ud", "lane_y_hi", "lane_y_lo", -5, 5},
    {"z", "lane_fb", "lane_z_hi", "lane_z_lo", -5, 5},
    {"vol", "lane_vol", "lane_vol_hi", "lane_vol_lo", 0, 1},
}};

}  // namespace

const LaneScale& laneScale(std::string_view name) {
  const auto* found = std::find_if(kLanes.begin(), kLanes.end(), [&](const LaneScale& lane) { return lane.name == name; });
  return found == kLanes.end() ? kLanes.front() : *found;
}

double laneValueY(std::string_view name, double value, double laneH) {
  const LaneScale& lane = laneScale(name);
  return (lane.max - value) / (lane.max - lane.min) * laneH;
}

// With 50 pixels per second, x = 123 is 2.46 s and becomes 2.5 s. In an "x" lane 60 high, y = 15
// gives 5 - 10 * 0.25 = 2.5. pxPerSec and laneH must not be zero, as both are divisors.
LaneTimeValue laneTimeValueAt(std::string_view name, double x, double y, double pxPerSec, double laneH,
                              double projectDuration) {
  const LaneScale& lane = laneScale(name);
  // The nearest tenth, halves away from zero; the snap settings play no part.
  double t = std::round(x / pxPerSec / 0.1) * 0.1;
  t = std::clamp(t, 0.0, std::max(projectDuration, 10.0));
  const float v = lane.max - (lane.max - lane.min) * static_cast<float>(y / laneH);
  return {t, std::clamp(v, lane.min, lane.max)};
}

std::string laneValueText(std::string_view name, double value) {
  if (name == "vol") {
    // Catches zero and below before the logarithm, which has no finite result there. A value of
    // 0.5 reads "-6.0 dB".
    if (value <= 0.0001) return "\u2212\u221E dB";
    return QString::asprintf("%+.1f dB", 20 * std::log10(value)).toStdString();
  }
  return QString::asprintf("%+.2f m", value).toStdString();
}

// In a lane 60 high, handles at 3, 30 and 58 give tops of 0, 21 and 42.
double laneLabelTop(double handleY, double laneH) { return std::min(laneH - 18, std::max(0.0, handleY - 9)); }

}  // namespace timeline
