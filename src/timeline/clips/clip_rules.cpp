/*
 * Holds the arithmetic of clips as free functions without state: seconds become points on the row,
 * and pointer travel becomes new starts, trims and fades. columnReduced thins what waveform
 * builds. The drag functions take the values from the press plus the whole travel and limit the
 * result.
 */
#include "timeline/clips/clip_rules.h"

#include "core/player_state.h"
#include "core/shared_routines.h"
#include "project/edit_track.h"

#include <algorithm>
#include <cmath>

namespace timeline {

namespace {
constexpr double kMaxWavePeaks = 1500;  // beyond, every k-th peak: about 3000 points per outline
}

// A trimEnd of 0 stands for no trim at the end, so the clip then runs to the file's duration.
double fileEnd(const EditTrack& track) { return track.trimEnd > 0 ? track.trimEnd : track.duration; }
double visibleLength(const EditTrack& track) { return fileEnd(track) - track.trimStart; }
double clipWidth(double length, double pxPerSec) { return std::max(length * pxPerSec, kMinClipW); }

Waveform waveform(const std::vector<float>& peaks, double duration, double trimStart, double trimEnd,
                  double pxPerSec, double rowH) {
  Waveform wave;
  if (peaks.empty() || !(duration > 0)) return wave;
  const double end = trimEnd > 0 ? trimEnd : duration;
  const double n = static_cast<double>(peaks.size());
  const double d = std::max(duration, 0.001);
  // For 1000 peaks over 10 s, a trim from 2 to 7 s picks peaks 200 to 699. The finite test must
  // precede the casts, since converting NaN or infinity to an integer is undefined.
  const double first = std::trunc(trimStart / d * n), last = std::trunc(end / d * n);
  if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(pxPerSec)) return wave;
  const auto a = static_cast<size_t>(std::max(first, 0.0));
  const auto b = static_cast<size_t>(std::clamp(last, 0.0, n));
  if (a >= b) return wave;
  const size_t span = b - a;
  const double c = span >= 2 ? static_cast<double>(span) : 1;
  // 2999 peaks are still all kept, 3000 give every second and 4500 every third. x follows the
  // peak's index, so skipped ones cause no shift.
  const size_t k = static_cast<double>(span) < kMaxWavePeaks ? 1 : std::max<size_t>(span / 1500, 1);
  wave.middle = rowH * 0.5;
  const double scale = (end - trimStart) * pxPerSec / c;
  wave.points.reserve(span / k + 1);
  for (size_t i = a; i < b; i += k) {
    // The power lifts quiet parts: a peak of 0.1 is drawn at about 0.2 of the full height.
    const double amp = std::pow(std::min(static_cast<double>(peaks[i]), 1.0), 0.7);
    wave.points.push_back({scale * static_cast<double>(i - a), (wave.middle - 2) * amp});
  }
  return wave;
}

Waveform columnReduced(Waveform wave, double clipLeft) {
  const double shift = clipLeft - std::floor(clipLeft);  // a column of the row starts on a whole point
  const std::vector<std::array<double, 2>>& points = wave.points;
  std::vector<std::array<double, 2>> kept;
  kept.reserve(points.size());
  for (size_t first = 0; first < points.size();) {
    const double column = std::floor(points[first][0] + shift);
    size_t end = first, low = first, high = first;
    for (; end < points.size() && std::floor(points[end][0] + shift) == column; ++end) {
      if (points[end][1] < points[low][1]) low = end;
      if (points[end][1] > points[high][1]) high = end;
    }
    end = std::max(end, first + 1);  // a point without a column (not finite) stands alone
    // Ascending indices keep the outline running left to right and put equal ones side by side to
    // be dropped: points 10 to 15 with low 14 and high 11 keep 10, 11, 14 and 15.
    const std::array<size_t, 4> order{first, std::min(low, high), std::max(low, high), end - 1};
    for (size_t i = 0; i < order.size(); ++i)
      if (i == 0 || order[i] != order[i - 1]) kept.push_back(points[order[i]]);
    first = end;
  }
  wave.points = std::move(kept);
  return wave;
}

std::array<std::array<double, 2>, 17> fadeCurvePoints(TALVENFadeCurve curve, bool isOut, double w, double clipW,
                                                      double clipH) {
  std::array<std::array<double, 2>, 17> points{};
  for (size_t i = 0; i < points.size(); ++i) {
    const double u = std::clamp(static_cast<double>(i) * 0.0625, 0.0, 1.0);
    const double v = fadeCurveGain(curve, static_cast<float>(u));
    points[i] = isOut ? std::array<double, 2>{clipW - w + u * w, v * clipH}
                      : std::array<double, 2>{u * w, clipH - v * clipH};
  }
  return points;
}

double movedStart(double startAtPress, double dx, double pxPerSec, double fps) {
  return std::max(snapTime(startAtPress + dx / pxPerSec, fps), 0.0);
}

TrimStep trimStartStep(const std::array<double, 3>& base, double dx, double pxPerSec) {
  const auto [t0, s0, l0] = base;
  double delta = dx / pxPerSec;
  // The edge stops at the file's start and at time 0. Base {2, 1, 5} with 3 s of travel to the
  // left gives -1, hence length 6, trim 1, start 0.
  delta = std::max(delta, -std::min(s0, t0));
  delta = std::min(delta, l0 - kMinVisible);
  return {std::max(l0 - delta, kMinVisible), t0 + delta, std::max(s0 + delta, 0.0)};
}

TrimStep trimEndStep(const std::array<double, 3>& base, double dx, double pxPerSec, double duration) {
  const auto [t0, s0, l0] = base;
  double delta = dx / pxPerSec;
  delta = std::max(delta, kMinVisible - l0);
  // Stops at the file's end: with trim 2, length 5 and duration 10, the edge can move right by 3.
  delta = std::min(delta, duration - t0 - l0);
  return {l0 + delta, t0 + l0 + delta, s0};
}

double draggedFade(double base, double dx, double pxPerSec, bool isOut, double visibleLength) {
  const double delta = dx / pxPerSec;
  // Moving left lengthens a fade-out. The inner max keeps clamp's upper bound from falling below
  // its lower one, which would be undefined.
  return std::clamp(isOut ? base - delta : base + delta, 0.0, std::max(visibleLength, 0.0));
}

bool fadePresetMatches(double fade, double preset) { return std::abs(fade - preset) < 0.001; }

bool fadeIsCustom(double fade) {
  return fade > 0 && std::ranges::none_of(kFadePresets, [fade](double p) { return fadePresetMatches(fade, p); });
}

}  // namespace timeline
