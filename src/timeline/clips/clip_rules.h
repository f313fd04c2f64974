#pragma once
// The arithmetic of a clip on the timeline: its visible part of the file, its
// width, the waveform outline, the fade curves, and what a move, a trim or a
// fade drag makes of the pointer's travel. Lengths in points, times in
// seconds. Plain functions, main thread (a move snaps with the process-wide
// snap settings).
#include "core/shared_routines.h"

#include <array>
#include <string>
#include <vector>

struct EditTrack;

namespace timeline {

inline constexpr double kMinClipW = 6;         // a clip is never narrower
inline constexpr double kMinVisible = 0.05;    // a trim leaves at least this much of the file
inline constexpr double kMoveSlop = 3, kTrimSlop = 2, kFadeSlop = 2;  // points before a drag starts
inline constexpr double kTrimHandleW = 7, kTrimHandleInset = 2;
inline constexpr double kFadeHandle = 8, kFadeHit = 16;  // the drawn square and the square taking the pointer

// trimEnd when above 0, else the file's duration.
double fileEnd(const EditTrack& track);
double visibleLength(const EditTrack& track);
double clipWidth(double length, double pxPerSec);

// The waveform of the visible part: the middle line and, per drawn peak, its
// x and half height. Empty when there is nothing to draw.
struct Waveform {
  double middle = 0;
  std::vector<std::array<double, 2>> points;  // x, half height
};
Waveform waveform(const std::vector<float>& peaks, double duration, double trimStart, double trimEnd,
                  double pxPerSec, double rowH);
// The waveform as the row's pixel columns can show it, the clip starting at
// clipLeft in the row: of a column's points only the first, the lowest, the
// highest and the last stay, in order, so the outline keeps each column's
// extent and its joins to the next column. Where the points are sparser than
// the columns every point stays.
Waveform columnReduced(Waveform wave, double clipLeft);

// The 17 points of a fade curve in clip coordinates (y down). A fade-out is the
// fade-in's shape mirrored top to bottom: gain 1 − s(u), as the mixer plays it.
std::array<std::array<double, 2>, 17> fadeCurvePoints(TALVENFadeCurve curve, bool isOut, double w, double clipW,
                                                      double clipH);

// A move: the start shown while dragging, snapped and never negative.
double movedStart(double startAtPress, double dx, double pxPerSec, double fps);

// A trim step from the clip as the trim began (trim start, clip start, visible length).
struct TrimStep {
  double shownLength;
  double value1;  // trim start (left edge) or file end (right edge)
  double value2;  // clip start (left edge); unused for the right edge
};
TrimStep trimStartStep(const std::array<double, 3>& base, double dx, double pxPerSec);
TrimStep trimEndStep(const std::array<double, 3>& base, double dx, double pxPerSec, double duration);

// A fade drag: the new length from the length at the press.
double draggedFade(double base, double dx, double pxPerSec, bool isOut, double visibleLength);

// The fade presets of the context menu, and which entry carries the check mark.
inline constexpr std::array<double, 8> kFadePresets{0, 0.1, 0.25, 0.5, 1, 2, 5, 10};
bool fadePresetMatches(double fade, double preset);
bool fadeIsCustom(double fade);

}  // namespace timeline
