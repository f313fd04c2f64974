/*
 * Pure arithmetic for the timeline's zoom and scroll: the caller passes in the current values and
 * applies what comes back. The zoom results are held within the zoom limits before they return. A
 * wheel result leaves a field empty where nothing is to change.
 */
#include "timeline/panel/timeline_zoom.h"

#include "timeline/panel/timeline_geometry.h"

#include <algorithm>
#include <cmath>

namespace timeline {

WheelZoom wheelZoom(double dx, double dy, double x, double headerW, double pxPerSec, double hOffset, double laneH) {
  const double inLanes = std::max(x - headerW - kLineW, 0.0);
  WheelZoom out;
  if (std::abs(dy) < std::abs(dx)) {
    const double zoomed = clampPxPerSec(pxPerSec * std::exp(-0.01 * dx));
    // At a zoom limit nothing changes, so no scroll is asked for either.
    if (zoomed == pxPerSec) return out;
    out.pxPerSec = zoomed;
    // With hOffset -200 and the pointer 100 into the lanes, the pointer is over content x 300;
    // doubling the zoom puts that time at 600, so the scroll goes to 500.
    out.scrollToX = (inLanes - hOffset) / std::max(pxPerSec, 0.01) * zoomed - inLanes;
  } else if (dy != 0) {
    out.laneH = clampLaneH(laneH * std::exp(0.01 * dy));
  }
  return out;
}

double wheelDelta(double pixelDelta, double angleDelta, bool precise) {
  return precise ? pixelDelta : 10.0 * angleDelta / 120.0;
}

double pinchZoom(double pxPerSec, double magnification) { return clampPxPerSec(pxPerSec * magnification); }

double followPageLength(double geometryWidth, double headerW, double pxPerSec) {
  return std::max((geometryWidth - headerW) / std::max(pxPerSec, 1.0) * 0.5 - 3, 3.0);
}

int64_t followPage(double playerTime, double pageLength) {
  return static_cast<int64_t>(std::trunc(playerTime / pageLength));
}

double loopEndOrProject(double loopEnd, double projectDuration) { return loopEnd > 0 ? loopEnd : projectDuration; }

std::optional<double> zoomToLoop(double loopStart, double loopEnd, double projectDuration, double zoomReferenceW) {
  const double span = loopEndOrProject(loopEnd, projectDuration) - loopStart;
  if (span <= 0.05) return std::nullopt;
  // A 10 s region in 800 points gives 72 points per second.
  return std::min(std::max(zoomReferenceW / span * 0.9, kMinPxPerSec), kMaxPxPerSec);
}

int zoomSliderPosition(double pxPerSec) {
  return static_cast<int>(std::lround((clampPxPerSec(pxPerSec) - kMinPxPerSec) * 10));
}

double zoomSliderPxPerSec(int position) {
  if (position <= 0) return kMinPxPerSec;
  if (position >= kZoomSliderSteps) return kMaxPxPerSec;
  return kMinPxPerSec + position / 10.0;
}

double fitToProject(double projectDuration) {
  // The test below 1 s also keeps a zero duration out of the division.
  const double fit = projectDuration < 1 ? kMaxPxPerSec : std::min(1500 / projectDuration, kMaxPxPerSec);
  return std::max(fit, kMinPxPerSec);
}

}  // namespace timeline
