// The DJ waveform: which peaks its bars sample (the whole-step thinning, the
// leading columns of a short list), the height of a silent bar, and where the
// cue marks and the playhead are drawn, read back from the pixels.
#include "dj/dj_waveform.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dj_waveform_test {

namespace {

// Opaque pixels per column of an image drawn on a transparent ground.
std::vector<int> columnHeights(const QImage& image) {
  std::vector<int> heights(static_cast<size_t>(image.width()), 0);
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) heights[static_cast<size_t>(x)] += qAlpha(image.pixel(x, y)) > 0;
  return heights;
}

std::vector<int> barsOf(const std::vector<float>& peaks, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  DJWaveform::drawPeaks(painter, peaks, width, height, Qt::green);
  painter.end();
  return columnHeights(image);
}

// Peak i is (i + 1) / count, so the height of a bar names its peak.
std::vector<float> ramp(size_t count) {
  std::vector<float> peaks(count);
  for (size_t i = 0; i < count; ++i) peaks[i] = static_cast<float>(i + 1) / static_cast<float>(count);
  return peaks;
}

TEST(DJWaveform, BarsSamplePeaksByAWholeStepFromTheLeadingEdge) {
  struct Case {
    size_t peaks;
    std::function<int(int column)> shown;  // the peak index a column shows, -1 for none
  };
  const std::vector<Case> cases{
      {1000, [](int c) { return 4 * c; }},              // step 4: peaks 0, 4, … 996
      {300, [](int c) { return c; }},                   // step 1: the first 250, the last 50 never
      {100, [](int c) { return c < 100 ? c : -1; }},    // only the leading 100 columns
      {250, [](int c) { return c; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peaks);
    // Three pixels per step of the ramp, so that neighbouring peaks differ by
    // more than the pixel a bar between pixel rows may gain.
    const int height = 3 * static_cast<int>(c.peaks);
    const std::vector<int> bars = barsOf(ramp(c.peaks), 250, height);
    for (int column = 0; column < 250; ++column) {
      const int index = c.shown(column);
      if (index < 0)
        ASSERT_EQ(bars[static_cast<size_t>(column)], 0) << "column " << column;
      else
        ASSERT_NEAR(bars[static_cast<size_t>(column)], 3 * (index + 1), 1) << "column " << column;
    }
  }
}

TEST(DJWaveform, ASilentPeakDrawsOnePixelAndALoudOneOverflowsAboutTheMiddle) {
  QImage image(3, 11, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  DJWaveform::drawPeaks(painter, std::vector<float>{0.0f, 2.0f, 5.0f / 11}, 3, 11, Qt::green);
  painter.end();
  EXPECT_EQ(columnHeights(image), (std::vector<int>{1, 11, 5}));
  EXPECT_GT(qAlpha(image.pixel(0, 5)), 0);  // the silent bar sits on the middle row
}

// The x of the first column holding the colour (or -1), over a view wider than its width.
int firstColumnOf(const QImage& image, QRgb colour) {
  for (int x = 0; x < image.width(); ++x)
    if (image.pixel(x, image.height() / 2) == colour) return x;
  return -1;
}

TEST(DJWaveform, CueMarksAndThePlayheadStandWhereTheirTimesAre) {
  const QRgb white = qRgb(255, 255, 255);
  const QRgb orange = qRgb(255, 149, 0);
  struct Case {
    double pos, dur;
    std::vector<double> cues;
    bool zoom;
    int playhead;
    int cue;  // -1: no mark
  };
  const std::vector<Case> cases{
      {5, 10, {2.5, 0, 0, 0}, false, 100, 50},
      {5, 10, {2.5}, true, 100, 50},
      {2, 0, {2.5}, false, 0, -1},     // no duration: playhead at the leading edge, no cue
      {2, 0, {2.5}, true, 100, -1},    // zoomed: in the middle
      {1, 10, {0, 0, 0, 0}, false, 20, -1},  // a cue at 0 is empty
      {1, 10, {10}, false, 20, 200},   // a cue at the duration starts at the trailing edge
      {15, 10, {}, false, 300, -1},    // past the end, past the trailing edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pos) + "/" + std::to_string(c.dur) + (c.zoom ? " zoom" : ""));
    DJWaveform view(Qt::green, c.zoom);
    view.setValues({{}, c.pos, c.dur, c.cues});
    QImage image(320, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    view.draw(painter, QSizeF(200, 40));
    painter.end();
    EXPECT_EQ(firstColumnOf(image, white), c.playhead);
    EXPECT_EQ(firstColumnOf(image, orange), c.cue);
  }
}

}  // namespace

}  // namespace dj_waveform_test
