#pragma once
// The ruler's time axis without widgets: the spacing of its major and minor
// ticks at a zoom, how far the ticks run, the tick labels, the drawn loop end
// and when the playhead shows. Main thread (the labels read the cached
// timecode settings).
#include <array>
#include <string>
#include <vector>

namespace timeline {

// Major tick spacings in seconds, tried from the finest.
inline constexpr std::array<int, 13> kRulerSpacings{1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};

struct RulerTicks {
  int major = 0;  // seconds between labelled ticks
  int minor = 0;  // seconds between ticks
  int end = 0;    // last second a tick may fall on
};

// The first spacing at least 64 points wide (84 with SMPTE labels), else 3600;
// the minor step a fifth of it in whole seconds, at least 1 where that is below 2;
// the end the project length, at least 10 s, rounded up.
RulerTicks rulerTicks(double pxPerSec, bool smpte, double projectDuration);

// The tick seconds 0, minor, 2 × minor … up to and including end.
std::vector<int> rulerTickSeconds(const RulerTicks& ticks);

// A major tick's label: minutes and seconds, or SMPTE timecode at fps, both
// counted from the cached start offset.
std::string rulerLabel(int seconds, bool smpte, double fps);

// The loop end as drawn: loopEnd when above 0, else the project's end.
inline double loopDrawEnd(double loopEnd, double projectDuration) {
  return loopEnd > 0 ? loopEnd : projectDuration;
}

// The playhead shows only past time 0 (never for a time that is not a number).
inline bool playheadShown(double t) { return t > 0; }

}  // namespace timeline
