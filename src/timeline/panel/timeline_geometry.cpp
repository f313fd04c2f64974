/*
 * Computes the timeline's widths, heights, zoom limits and scroll positions from plain numbers,
 * keeping nothing between calls. contentWidth builds on contentLength, and anchorScrollX checks a
 * time against lastAnchor before it places it.
 */
#include "timeline/panel/timeline_geometry.h"

#include <algorithm>
#include <cmath>

namespace timeline {

double contentLength(double projectDuration) {
  if (!(projectDuration > 10)) return 10;  // not a number included
  return std::min(projectDuration, kMaxContentLength);
}

double contentWidth(double projectDuration, double pxPerSec) {
  const double width = contentLength(projectDuration) * pxPerSec;
  // Negated so that a width that is not a number also gives 400; 30 s at 10 points per second is
  // 300 and gives 400, 60 s gives 600.
  if (!(width >= 400)) return 400;
  return std::min(width, kMaxContentW);
}

double laneViewportWidth(double geometryWidth, double headerW) {
  return std::max(geometryWidth - headerW - kLineW, 0.0);
}

double zoomReferenceWidth(double panelWidth, double headerW) { return std::max(panelWidth - headerW - kLineW, 200.0); }

double laneContentMinWidth(double projectDuration, double pxPerSec, double geometryWidth, double headerW) {
  return std::max(contentWidth(projectDuration, pxPerSec), geometryWidth - headerW);
}

double laneRowMinHeight(double geometryHeight, bool show3D) {
  // A height of 300 leaves 277 with the 3D view and 254 with the strip.
  return geometryHeight - kRulerH - kLineW - (show3D ? 0 : kRulerH + kLineW);
}

// 60 gives 42; 26 gives 18, raised to 22.
double trackRowHeight(double laneH) { return std::max(std::round(laneH * 0.7), 22.0); }

double clampPxPerSec(double pxPerSec) { return std::max(std::min(pxPerSec, kMaxPxPerSec), kMinPxPerSec); }
double clampLaneH(double laneH) { return std::max(std::min(laneH, kMaxLaneH), kMinLaneH); }

int64_t lastAnchor(double projectDuration) {
  // At most the longest axis, so that it becomes a whole number; not a number counts as 0.
  const double seconds = projectDuration > kMaxContentLength ? kMaxContentLength
                         : projectDuration > 0               ? projectDuration
                                                             : 0;
  // 12.2 s ends at anchor 13.
  return std::max(static_cast<int64_t>(std::ceil(seconds)), int64_t{1});
}

std::string anchorId(int64_t second) { return "flw" + std::to_string(second); }

std::optional<double> anchorScrollX(double t, AnchorPlace place, double projectDuration, double pxPerSec,
                                    double viewportW) {
  // A time maps to its anchor by truncation; a negative or non-finite one has none.
  if (!std::isfinite(t) || t < 0) return std::nullopt;
  const double second = std::trunc(t);
  if (second > static_cast<double>(lastAnchor(projectDuration))) return std::nullopt;
  const double left = second * pxPerSec;
  // 12.7 s at 20 points per second leads at 240; centred in 400 points it gives 240 + 10 - 200 =
  // 50. Near the start the centred result is negative, so callers clamp it.
  return place == AnchorPlace::leading ? left : left + pxPerSec * 0.5 - viewportW * 0.5;
}

double zoomCentreTime(double zoomReferenceW, double hOffset, double pxPerSec) {
  return (zoomReferenceW * 0.5 - hOffset) / std::max(pxPerSec, 0.01);
}

}  // namespace timeline
