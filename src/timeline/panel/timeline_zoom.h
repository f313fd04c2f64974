#pragma once
// The timeline's zoom and scroll rules: the wheel over the lanes, the pinch,
// zooming to the loop region, fitting the project, and the page rule of
// following the playhead. Each takes the values it reads and gives the values
// to write; none holds state. Plain functions, any thread.
#include <cstdint>
#include <optional>

namespace timeline {

// An Alt-held wheel: mostly sideways zooms so that the time under the pointer
// stays there (scrollToX asks for that), mostly up and down changes the lane
// height. Fields left empty do not change.
struct WheelZoom {
  std::optional<double> pxPerSec;
  std::optional<double> scrollToX;
  std::optional<double> laneH;
};
// x is measured from the left edge of the header column; the lane viewport
// begins headerW + 1 to its right.
WheelZoom wheelZoom(double dx, double dy, double x, double headerW, double pxPerSec, double hOffset, double laneH);

// The scroll deltas a wheel event stands for: a pixel delta as it is, an angle
// delta as ten points per notch of 120.
double wheelDelta(double pixelDelta, double angleDelta, bool precise);

// A pinch reporting magnification m changes the zoom by the factor m.
double pinchZoom(double pxPerSec, double magnification);

// Half the visible span less 3 s, at least 3 s; a zoom below 1 counts as 1.
double followPageLength(double geometryWidth, double headerW, double pxPerSec);
int64_t followPage(double playerTime, double pageLength);

// The zoom that shows the region in 90 % of the lane area; none for a region of
// 0.05 s or less. loopEnd 0 or less stands for the project end.
std::optional<double> zoomToLoop(double loopStart, double loopEnd, double projectDuration, double zoomReferenceW);
double loopEndOrProject(double loopEnd, double projectDuration);

// The zoom slider's integer scale: tenths of a point per second above the
// minimum, with its two ends exactly at the zoom limits.
inline constexpr int kZoomSliderSteps = 797;
int zoomSliderPosition(double pxPerSec);
double zoomSliderPxPerSec(int position);

// 1500 points for the whole project, 80 below 1 s, never under the minimum.
double fitToProject(double projectDuration);

}  // namespace timeline
