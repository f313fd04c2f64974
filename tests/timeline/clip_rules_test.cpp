/*
 * Checks the drawing and dragging arithmetic of clips without a panel, by passing numbers to
 * functions and comparing the numbers or pictures that come back. The waveform tests first pin
 * down which peaks become outline points, then compare the outline reduced to pixel columns with
 * the full one, taking QPainter's own fill as the reference. The others hold fade curves against
 * the mixer's gain function and try the limits of trims and fades.
 */
#include "timeline/clips/clip_rules.h"

#include "core/shared_routines.h"
#include "timeline/clips/waveform_image.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace clip_rules_test {
namespace {

TEST(ClipRules, WaveformRangeStepAndAmplitude) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    size_t peaks;
    double duration, trimStart, trimEnd;
    size_t points;
    double secondX;  // x of the second point, pxPerSec 20
  } cases[] = {
      {"whole file", 100, 2, 0, 0, 100, 0.4},
      {"trimmed both ends", 100, 2, 1, 1.5, 25, 0.4},
      {"10^5 peaks: every 66th", 100000, 2000, 0, 0, 1516, 40000.0 / 100000 * 66},
      {"1499 peaks: all", 1499, 10, 0, 0, 1499, 200.0 / 1499},
      {"no peaks", 0, 2, 0, 0, 0, 0},
      {"no duration", 100, 0, 0, 0, 0, 0},
      {"trim past the end", 100, 2, 2, 0, 0, 0},
      {"trim not a number", 100, 2, nan, 0, 0, 0},
  };
  // The peaks spread evenly over the duration: 100 in 2 s are 50 per second, so a trim from 1 to
  // 1.5 s leaves 25. Of 100000, taking every 66th makes 1516 points, with the second at 40000 /
  // 100000 × 66 = 26.4. Missing peaks, no duration or a trim that is not a number give an empty
  // outline.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const timeline::Waveform wave = timeline::waveform(std::vector<float>(c.peaks, 0.5f), c.duration, c.trimStart,
                                                       c.trimEnd, 20, 31);
    ASSERT_EQ(wave.points.size(), c.points);
    if (c.points < 2) continue;
    EXPECT_EQ(wave.points[0][0], 0);
    EXPECT_NEAR(wave.points[1][0], c.secondX, 1e-9);
    // Half of 31 less a margin of 2 is 13.5, and the power 0.7 lifts quiet peaks: 0.5 is drawn
    // about 8.31 high instead of 6.75.
    EXPECT_NEAR(wave.points[0][1], (15.5 - 2) * std::pow(0.5, 0.7), 1e-9);
  }
  // A peak above 1 reaches the full half height.
  EXPECT_DOUBLE_EQ(timeline::waveform({2.0f, 2.0f}, 1, 0, 0, 20, 31).points[0][1], 13.5);
}

// The outline as the raster engine fills it, antialiased, in opaque white,
// with the clip starting at left.
QImage outlineByTheRasterEngine(const timeline::Waveform& wave, double left, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(left, 0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // One closed polygon: along the upper edge to the right, then back along the lower edge, which
  // mirrors it around the middle.
  QPolygonF outline{QPointF(0, wave.middle)};
  for (const auto& [x, d] : wave.points) outline << QPointF(x, wave.middle - d);
  for (auto it = wave.points.rbegin(); it != wave.points.rend(); ++it) outline << QPointF((*it)[0], wave.middle + (*it)[1]);
  painter.drawPolygon(outline);
  return image;
}

// Per pixel column, the first and the last row of at least the given alpha.
std::vector<std::array<int, 2>> columnExtents(const QImage& image, int threshold) {
  std::vector<std::array<int, 2>> extents(static_cast<size_t>(image.width()), {-1, -1});
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (qAlpha(image.pixel(x, y)) >= threshold) {
        if (extents[x][0] < 0) extents[x][0] = y;
        extents[x][1] = y;
      }
  return extents;
}

// Per column, how far the two drawings' extents lie apart at most (in rows).
int extentsApart(const QImage& a, const QImage& b, int threshold) {
  // Both pictures must be equally wide. A column without a pixel at the threshold has the extent
  // -1, so if it is empty in one picture alone the difference is the other's row plus one.
  const auto ea = columnExtents(a, threshold), eb = columnExtents(b, threshold);
  int apart = 0;
  for (size_t x = 0; x < ea.size(); ++x)
    for (size_t edge : {0, 1}) apart = std::max(apart, std::abs(ea[x][edge] - eb[x][edge]));
  return apart;
}

// The reduction keeps every column's extent: the raster engine filling the
// reduced outline and the whole one is the judge. The row then draws the
// reduced outline itself, column by column, as the raster engine fills it.
TEST(ClipRules, TheReducedWaveformDrawsAsTheWholeOutline) {
  std::vector<float> peaks(100000);
  // Neighbours jump widely, 0, 919, 838 before the division, so a reduction that lost a column's
  // highest peak would show.
  for (size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<float>((i * 7919) % 1000) / 800.0f;  // some above 1
  struct Case {
    double pxPerSec, trimStart, clipLeft;
    bool reduces;
  } cases[] = {{0.025, 0, 0, true}, {0.1, 0, 0.3, true}, {0.2, 600, 0, true}, {2.5, 0, 0.6, false}, {40, 1990, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pxPerSec);
    const timeline::Waveform whole = timeline::waveform(peaks, 2000, c.trimStart, 0, c.pxPerSec, 31);
    const timeline::Waveform reduced = timeline::columnReduced(whole, c.clipLeft);
    ASSERT_FALSE(whole.points.empty());
    EXPECT_EQ(reduced.points.size() < whole.points.size(), c.reduces);
    // At most four points may remain per pixel column: the first case is 2000 × 0.025 = 50 columns
    // wide, which allows 4 × 51 = 204.
    EXPECT_LE(reduced.points.size(), 4 * static_cast<size_t>((2000 - c.trimStart) * c.pxPerSec + 1));
    const int width = static_cast<int>((2000 - c.trimStart) * c.pxPerSec) + 3;
    const QImage engineWhole = outlineByTheRasterEngine(whole, c.clipLeft, width, 31);
    const QImage engineReduced = outlineByTheRasterEngine(reduced, c.clipLeft, width, 31);
    // Threshold 1 takes in the faintest touched pixel, while 128 in the next check asks for about
    // half coverage. In both, a column's ends may lie one row apart.
    EXPECT_LE(extentsApart(engineWhole, engineReduced, 1), 1);
    EXPECT_LE(extentsApart(engineReduced, timeline::waveformImage(reduced, c.clipLeft, 0, width, 31, 1.0), 128), 1);
  }
}

TEST(ClipRules, FadeCurvesRiseAndFallByTheMixersLaw) {
  const double H = 100, W = 200, w = 80;
  struct Case {
    const char* name;
    double midY;  // point 8 of the fade-in
  } cases[] = {{"linear", 50}, {"exp", 75}, {"log", 100 - 100 * std::sqrt(0.5)}, {"scurve", 50}, {"Linear", 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TALVENFadeCurve curve = fadeCurveNamed(c.name);
    // Point 8 of 16 is halfway through the fade. y counts downwards, so 75 for exp means a gain of
    // 0.25 and 29.29 for log one of about 0.71.
    const auto in = timeline::fadeCurvePoints(curve, false, w, W, H);
    EXPECT_NEAR(in[8][1], c.midY, 1e-4);
    EXPECT_EQ(in[0][0], 0);
    EXPECT_EQ(in[0][1], H);
    EXPECT_EQ(in[16][0], w);
    EXPECT_NEAR(in[16][1], 0, 1e-6);
    const auto out = timeline::fadeCurvePoints(curve, true, w, W, H);
    // The fade-out uses one minus the curve's gain, which is not the fade-in run backwards: a
    // curve gain of 0.25 halfway leaves 0.75, drawn at y = 25. Its points fill the last 80 of 200,
    // from x = 120.
    for (size_t i = 0; i < out.size(); ++i) {
      const float u = static_cast<float>(i) / 16;
      EXPECT_NEAR(out[i][0], W - w + u * w, 1e-9);
      // The drawn gain (1 − y / H) is the gain the mixer fades out with.
      EXPECT_NEAR(1 - out[i][1] / H, 1 - fadeCurveGain(curve, u), 1e-6) << i;
    }
  }
  EXPECT_NEAR(timeline::fadeCurvePoints(TALVENFadeCurve::log, false, w, W, H)[8][1], 29.29, 0.01);
}

TEST(ClipRules, TrimsKeepTheirBounds) {
  struct Case {
    const char* name;
    bool start;
    std::array<double, 3> base;  // trim start, clip start, visible length
    double dxSeconds, duration;
    double length, value1, value2;
  } cases[] = {
      {"head: not before time 0", true, {4.0, 1.0, 5}, -5, 10, 6, 3.0, 0},
      {"head: not before the file", true, {0.5, 5.0, 5}, -5, 10, 5.5, 0, 4.5},
      {"head: 0.05 s stays", true, {0, 1, 5}, 10, 10, 0.05, 4.95, 5.95},
      {"tail: 0.05 s stays", false, {1, 2, 5}, -10, 10, 0.05, 1.05, 2},
      {"tail: not past the file", false, {1, 2, 5}, 10, 10, 9, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The step functions take the travel in points, so seconds are multiplied by the scale of 20.
    // In the third case the head may move just 5 - 0.05 = 4.95 s of the 10 asked for, giving a
    // trim start of 4.95 and a clip start of 5.95.
    const timeline::TrimStep step = c.start ? timeline::trimStartStep(c.base, c.dxSeconds * 20, 20)
                                            : timeline::trimEndStep(c.base, c.dxSeconds * 20, 20, c.duration);
    EXPECT_NEAR(step.shownLength, c.length, 1e-9);
    EXPECT_NEAR(step.value1, c.value1, 1e-9);
    if (c.start) {
      EXPECT_NEAR(step.value2, c.value2, 1e-9);
    }
  }
}

TEST(ClipRules, FadeDragsClipAndPresetsCheck) {
  // The travel is divided by the scale and the result held between 0 and the last argument: 1 -
  // 100 / 20 = -4 becomes 0, and 1 + 1000 / 20 = 51 becomes 4.
  EXPECT_EQ(timeline::draggedFade(1, -100, 20, false, 4), 0);
  EXPECT_EQ(timeline::draggedFade(1, 1000, 20, false, 4), 4);
  EXPECT_EQ(timeline::draggedFade(1, -20, 20, true, 4), 2);  // left lengthens the fade-out
  EXPECT_EQ(timeline::clipWidth(0.1, 20), 6);
  struct Case {
    double fade;
    double checkedPreset;  // -1: none
    bool custom;
  } cases[] = {{0, 0, false}, {0.5004, 0.5, false}, {0.7, -1, true}, {10.0009, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade);
    // The whole list of presets is tried, so a fade that matches one must not match another.
    // 0.5004 and 10.0009 s still count as 0.5 and 10.
    for (const double preset : timeline::kFadePresets)
      EXPECT_EQ(timeline::fadePresetMatches(c.fade, preset), preset == c.checkedPreset) << preset;
    EXPECT_EQ(timeline::fadeIsCustom(c.fade), c.custom);
  }
}

}  // namespace

}  // namespace clip_rules_test
