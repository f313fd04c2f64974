/*
 * Stateless calculations behind the pane: they turn levels into chart coordinates, bars and
 * labels, tracks into metric cards, and the switch and codec into a loudness target. Vertical
 * coordinates count from the top, as in a widget, so a higher level has a smaller y.
 */
#include "tools/reference/reference_rules.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "tools/reference/ref_compare.h"
#include "tools/reference/ref_track.h"

namespace {

constexpr double kChartTopDB = -20;
constexpr double kChartFloorDB = -80;
// Must stay top minus floor, or the floor would no longer land on the bottom edge.
constexpr double kChartSpanDB = 60;
constexpr size_t kBands = 31;
constexpr double kBarClampDB = 8;
constexpr double kBarSmallest = 0.4;
constexpr double kBarWarnDB = 4;

}  // namespace

double spectrumY(double levelDB, double height) {
  if (levelDB >= kChartTopDB) return 0;
  // At a height of 130, -50 dB gives 130 * (1 - 30 / 60) = 65; anything below the floor is held on
  // the bottom edge.
  return height * (1 - (std::max(levelDB, kChartFloorDB) - kChartFloorDB) / kChartSpanDB);
}

std::vector<ChartPoint> spectrumCurve(const std::vector<float>& bands, double width, double height) {
  std::vector<ChartPoint> points;
  if (bands.size() != kBands) return points;
  // The first band sits on the left edge and the last on the right, hence 30 steps for 31 bands,
  // where the bars use 31 columns.
  for (size_t j = 0; j < bands.size(); ++j)
    if (bands[j] > kSpectrumMissingDB)
      points.push_back({double(j) * width / double(kBands - 1), spectrumY(bands[j], height)});
  return points;
}

std::vector<DifferenceBar> differenceBars(const std::vector<float>& diff, double width, double height) {
  std::vector<DifferenceBar> bars;
  if (diff.size() != kBands) return bars;
  const double middle = height / 2;
  const double column = width / double(kBands);
  for (size_t i = 0; i < diff.size(); ++i) {
    const double clamped = std::clamp(double(diff[i]), -kBarClampDB, kBarClampDB);
    // 0.125 is one over the 8 dB clamp, so a full bar fills half the height. In a chart 54 high,
    // +10 dB is held at 8 and gives 27 * 0.125 * 8 = 27.
    const double h = middle * 0.125 * clamped;
    // At a height of 54 this leaves out differences up to about 0.12 dB.
    if (std::fabs(h) <= kBarSmallest) continue;
    bars.push_back({int(i), column * double(i) + 1, column - 2, h > 0 ? middle - h : middle, std::fabs(h),
                    std::fabs(diff[i]) >= kBarWarnDB});
  }
  return bars;
}

std::string bandLabelText(int index, double hz) {
  if (index % 3 != 0) return {};
  // printf rounds an exact half to the even neighbour: 1250 Hz reads "1k", 2500 Hz "2k".
  return hz >= 1000 ? formatC("%.0fk", hz / 1000) : formatC("%.0f", hz);
}

std::array<MetricCard, 5> metricCards(const TLVRefTrack& mine, const TLVRefTrack& against, const TLVRefDiff& diff) {
  const auto card = [](std::string title, bool titleIsKey, float own, float difference, float reference, float limit) {
    MetricCard made;
    made.title = std::move(title);
    made.titleIsKey = titleIsKey;
    made.value = formatC("%.1f", double(own));
    made.difference = formatC("%+.1f", double(difference));
    made.reference = reference;
    // Judged on the unrounded difference and strictly above the limit: for LUFS 3.0 is still ok,
    // while 3.04 warns although it reads "+3.0".
    made.severity = std::fabs(difference) > limit ? "warn" : "ok";
    return made;
  };
  return {card("LUFS", false, mine.lufs, diff.lufs, against.lufs, 3),
          card("LRA", false, mine.lra, diff.lra, against.lra, 6),
          card("dBTP", false, mine.truePeak, diff.truePeak, against.truePeak, 2),
          card("rf_m_crest", true, mine.crest, diff.crest, against.crest, 4),
          card("rf_m_width", true, mine.width, diff.width, against.width, 0.5f)};
}

float normaliseTarget(bool normalise, const std::string& codecID) {
  // 0 means off, as the measuring and listening code apply a target only when it is below 0.
  if (!normalise) return 0;
  return codecID == "apple" ? -16.0f : -14.0f;
}
