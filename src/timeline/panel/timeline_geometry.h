#pragma once
// How the timeline maps time to horizontal position and how large its parts
// are: content length and width, the lane viewport, the row heights, the zoom
// limits and the whole-second anchors that scrolling by time goes to. All
// lengths in points, all times in seconds. Plain functions, any thread.
#include <cstdint>
#include <optional>
#include <string>

namespace timeline {

inline constexpr double kMinPxPerSec = 0.3, kMaxPxPerSec = 80;
inline constexpr double kMinLaneH = 26, kMaxLaneH = 120;
inline constexpr double kRulerH = 22;  // the ruler row and the bottom strip
inline constexpr double kLineW = 1;    // every divider and separator

// The longest axis (s) and the widest content (points, the widest widget a
// window system takes): a project's duration and the content width are
// clamped to them before anything becomes a whole number.
inline constexpr double kMaxContentLength = 1e12, kMaxContentW = 16'777'215;

// The axis always spans at least 10 s: 10 for a project of 10 s or less (or a
// duration that is not a number); at most kMaxContentLength.
double contentLength(double projectDuration);
// Never narrower than 400 points nor wider than kMaxContentW.
double contentWidth(double projectDuration, double pxPerSec);
// Within the lane content; on screen relative to the lane viewport add hOffset.
inline double timeToX(double t, double pxPerSec) { return t * pxPerSec; }
// x relative to the left edge of the lane viewport.
inline double xToTime(double x, double hOffset, double pxPerSec) { return (x - hOffset) / pxPerSec; }
// The visible part of the ruler and the lanes right of the header column and its separator.
double laneViewportWidth(double geometryWidth, double headerW);
// The width the toolbar's zoom operations fit to: at least 200.
double zoomReferenceWidth(double panelWidth, double headerW);
double laneContentMinWidth(double projectDuration, double pxPerSec, double geometryWidth, double headerW);
// The header and lanes row: the geometry height less the ruler row with its
// divider and, without the 3D view, the bottom strip with its divider.
double laneRowMinHeight(double geometryHeight, bool show3D);
// Until clips and automation lanes draw, each track takes one row of this height.
double trackRowHeight(double laneH);

double clampPxPerSec(double pxPerSec);
double clampLaneH(double laneH);

// The last whole-second anchor: ceil(duration), at least 1, at most kMaxContentLength.
int64_t lastAnchor(double projectDuration);
// "flw" followed by the second.
std::string anchorId(int64_t second);
// Where the lanes scroll so that the anchor of a time's whole second lies at the
// leading edge or in the middle of a viewport viewportW wide; none when that
// anchor is past the last one (such a scroll does not move the lanes).
enum class AnchorPlace { leading, centre };
std::optional<double> anchorScrollX(double t, AnchorPlace place, double projectDuration, double pxPerSec,
                                    double viewportW);

// The time under the middle of the lanes, for the zoom slider to keep in place.
double zoomCentreTime(double zoomReferenceW, double hOffset, double pxPerSec);

}  // namespace timeline
