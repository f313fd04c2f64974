#pragma once
// The reference pane's arithmetic: where a band level lies on the spectrum
// chart, the bars of the band differences, the band labels, the metric cards'
// severities and texts, and the loudness target of the normalisation. Points
// are device-independent pixels, levels dB, loudness LUFS. Plain functions;
// any thread.
#include <array>
#include <optional>
#include <string>
#include <vector>

struct TLVRefDiff;
struct TLVRefTrack;

// Height of a level on a chart H high, from its top edge: -20 dB and above on
// the top edge, -80 dB and below on the bottom edge, linear between.
double spectrumY(double levelDB, double height);
// A band at or below this level is left out of its curve.
inline constexpr float kSpectrumMissingDB = -140;
// The points of one curve on a chart W x H: band j at x = j·W/30, missing bands skipped.
struct ChartPoint {
  double x, y;
};
std::vector<ChartPoint> spectrumCurve(const std::vector<float>& bands, double width, double height);

// One bar of the difference chart (W x H): from top to bottom (y, y + height)
// at x, w wide; the warn colour from 4 dB of difference on.
struct DifferenceBar {
  int band;
  double x, width, top, height;
  bool warn;
};
// No bars unless there are 31 differences; none for a band whose bar would be at most 0.4 high.
std::vector<DifferenceBar> differenceBars(const std::vector<float>& diff, double width, double height);

// The label under band `index` of centre `hz`: every third band, "20" … "630", "1k" … "20k".
std::string bandLabelText(int index, double hz);

// One metric card: title (a key unless literal), own value "%.1f", difference
// "%+.1f", the reference's value, and "warn" when the difference is beyond the card's limit.
struct MetricCard {
  std::string title;
  bool titleIsKey = false;
  std::string value;
  std::string difference;
  float reference = 0;
  std::string severity;
};
std::array<MetricCard, 5> metricCards(const TLVRefTrack& mine, const TLVRefTrack& against, const TLVRefDiff& diff);

// 0 when off; -16 for the "apple" preset, else -14.
float normaliseTarget(bool normalise, const std::string& codecID);
