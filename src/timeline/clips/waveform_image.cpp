/*
 * Takes sixteen x positions across each pixel column, interpolates the half height at each, and
 * turns the resulting vertical spans into a coverage per row. The points must be sorted by x,
 * because the current segment only moves forward. Without points the image stays transparent; a
 * width or height of 0 or less gives a null image.
 */
#include "timeline/clips/waveform_image.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace timeline {

QImage waveformImage(const Waveform& wave, double clipLeft, int firstColumn, int columns, int height, double opacity) {
  QImage image(std::max(columns, 0), std::max(height, 0), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const std::vector<std::array<double, 2>>& points = wave.points;
  if (points.empty() || image.isNull()) return image;
  constexpr int kSamples = 16;
  const double full = 255.0 * std::clamp(opacity, 0.0, 1.0);
  constexpr double kNone = std::numeric_limits<double>::infinity();
  size_t segment = 0;  // the samples run left to right, so does the segment holding them
  for (int c = 0; c < columns; ++c) {
    std::array<double, kSamples> top{}, bottom{};
    double highest = kNone, lowest = -kNone;         // the rows any sample covers
    double coveredFrom = -kNone, coveredTo = kNone;  // the rows every sample covers
    for (int k = 0; k < kSamples; ++k) {
      // Samples sit at the centres of sixteenths: 1/32, 3/32 and so on up to 31/32 of the column.
      const double x = firstColumn + c + (k + 0.5) / kSamples - clipLeft;
      top[k] = 1, bottom[k] = 0;  // nothing
      // Written as a negation so that a NaN position also counts as outside.
      if (!(x >= points.front()[0] && x <= points.back()[0])) {
        // Infinity survives the later max calls, so one missing sample rules out the full-coverage
        // shortcut for the whole column.
        coveredFrom = kNone;
        continue;
      }
      while (segment + 1 < points.size() && points[segment + 1][0] < x) ++segment;
      double d = points[segment][1];
      if (segment + 1 < points.size()) {
        const double span = points[segment + 1][0] - points[segment][0];
        // Points (0, 2) and (4, 6) give 2 + 1/4 · 4 = 3 at x = 1. Two points at the same x have no
        // span and would divide by zero.
        if (span > 0) d += (x - points[segment][0]) / span * (points[segment + 1][1] - points[segment][1]);
      }
      if (!std::isfinite(d)) {
        coveredFrom = kNone;
        continue;
      }
      top[k] = wave.middle - std::abs(d), bottom[k] = wave.middle + std::abs(d);
      highest = std::min(highest, top[k]), lowest = std::max(lowest, bottom[k]);
      coveredFrom = std::max(coveredFrom, top[k]), coveredTo = std::min(coveredTo, bottom[k]);
    }
    // Skips columns without a usable sample as well as those where the half height is 0
    // throughout.
    if (!(lowest > highest)) continue;
    const int from = std::max(static_cast<int>(std::floor(highest)), 0);
    const int to = std::min(static_cast<int>(std::ceil(lowest)), height);
    for (int r = from; r < to; ++r) {
      double cover = 0;
      // The row lies inside every sample's span, so the sum over the samples is not needed.
      if (r >= coveredFrom && r + 1 <= coveredTo) {
        cover = 1;
      } else {
        // Adds each sample's overlap with the row. If eight samples cover the lower half of it and
        // eight miss it, the cover is 8 · 0.5 / 16 = 0.25, which at full opacity gives 63.75,
        // rounded to 64. The empty span 1 to 0 always adds 0.
        for (int k = 0; k < kSamples; ++k) cover += std::max(0.0, std::min(r + 1.0, bottom[k]) - std::max(double(r), top[k]));
        cover /= kSamples;
      }
      const int v = static_cast<int>(std::lround(full * std::min(cover, 1.0)));
      // In the premultiplied format white at alpha v has v in all its channels.
      if (v > 0) reinterpret_cast<QRgb*>(image.scanLine(r))[c] = qRgba(v, v, v, v);
    }
  }
  return image;
}

}  // namespace timeline
