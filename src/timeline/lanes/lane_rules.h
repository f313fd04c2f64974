#pragma once
// The automation lanes without widgets: each lane's value range and texts,
// where a value sits in a lane, the time and value a point in a lane stands
// for, a value's text and where its label goes. Every name but "vol" is
// treated like "x".
#include <string>
#include <string_view>

namespace timeline {

struct LaneScale {
  std::string_view name;
  std::string_view toggleKey;  // the header's toggle row
  std::string_view topKey, bottomKey;
  float min, max;  // bottom and top values
};

// "x", "y", "z", "vol"; any other name gives the "x" entry.
const LaneScale& laneScale(std::string_view name);

// y of a value in a lane laneH high, not clamped.
double laneValueY(std::string_view name, double value, double laneH);

struct LaneTimeValue {
  double time;
  float value;
};
// The time (nearest tenth of a second, 0 … max(projectDuration, 10)) and the
// value (clamped to the lane's range) of a point (x, y) in a lane.
LaneTimeValue laneTimeValueAt(std::string_view name, double x, double y, double pxPerSec, double laneH,
                              double projectDuration);

// "vol": "−∞ dB" at 0.0001 or below, else "%+.1f dB" of 20 log10; others "%+.2f m".
std::string laneValueText(std::string_view name, double value);

// The top of a point's value label: at its handle, kept inside the lane.
double laneLabelTop(double handleY, double laneH);

}  // namespace timeline
