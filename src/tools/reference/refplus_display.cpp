/*
 * Turns segments, fold measurements and profile limits into values ready to draw. Lane blocks are
 * laid out in one pass with a running x; tiles and shares pair each formatted text with a severity
 * or colour role. Nothing is kept between calls.
 */
#include "tools/reference/refplus_display.h"

#include "core/number_text.h"
#include "core/shared_routines.h"

#include <algorithm>

namespace {

constexpr double kTruePeakWarnAbove = -1.0;  // dBTP
constexpr float kCorrelationWarnBelow = 0.2f;

// The filled part of a share bar: the scale ends at 100 %.
double shareFill(float percent) { return std::clamp(double(percent), 0.0, 100.0) / 100.0; }

std::string shareText(float percent) { return formatC("%.0f%%", double(percent)); }

}  // namespace

double refPlusLaneTotal(const std::vector<TLVRefSegment>& segments) {
  return segments.empty() ? 1.0 : segments.back().end;
}

std::vector<RefPlusBlock> refPlusLaneBlocks(const std::vector<TLVRefSegment>& segments, double laneWidth) {
  // The lower bound keeps the division below from meeting a lane of length zero.
  const double total = std::max(refPlusLaneTotal(segments), kRefPlusShortestLane);
  std::vector<RefPlusBlock> blocks;
  blocks.reserve(segments.size());
  double x = 0;
  for (const TLVRefSegment& segment : segments) {
    RefPlusBlock block;
    block.x = x;
    block.width = laneWidth * (segment.end - segment.start) / total;
    // Drawn width plus gap equals the true width from 4 up, so such blocks end at laneWidth.
    // Narrower ones take more than their share: a width of 0.8 is drawn 3 wide and moves the next
    // block on by 4.
    block.drawn = std::max(block.width - 1, kRefPlusLeastBlock);
    block.labelled = block.width > kRefPlusLabelledAbove;
    block.start = formatMinutesSeconds(segment.start);
    block.end = formatMinutesSeconds(segment.end);
    x += block.drawn + kRefPlusBlockGap;
    blocks.push_back(std::move(block));
  }
  return blocks;
}

RefPlusShade refPlusStateShade(const std::string& state) {
  if (state == "empty") return {"textDim", 0.35};
  if (state == "thin") return {"accent", 0.3};
  if (state == "mid") return {"accent", 0.5};
  if (state == "full") return {"accent", 0.75};
  return {"glow", 0.85};
}

// Verdicts use the unrounded values, and a value equal to its limit is still "ok". A true peak of
// -0.996 reads "-1.00" yet warns.
std::array<RefPlusTile, 5> refPlusFoldTiles(const TLVRefFold& fold, const TLVRefProfile& profile) {
  return {{
      {"rp_f_m_level", false, formatC("%+.1f dB", double(fold.foldLevelDB)), "ok"},
      {"rp_f_m_bass", false, formatC("%+.1f dB", double(fold.bassGainDB)),
       fold.bassGainDB > profile.bassGainWarnDB ? "warn" : "ok"},
      {"rp_f_m_peak", false, formatC("%.2f dB", double(fold.foldPeakDB)), fold.clipRisk ? "fail" : "ok"},
      {"dBTP", true, formatC("%.2f", double(fold.foldTruePeak)),
       double(fold.foldTruePeak) > kTruePeakWarnAbove ? "warn" : "ok"},
      {"rp_f_m_corr", false, formatC("%.2f", double(fold.correlation)),
       fold.correlation < kCorrelationWarnBelow ? "warn" : "ok"},
  }};
}

std::array<RefPlusShare, 3> refPlusFoldShares(const TLVRefFold& fold, const TLVRefProfile& profile) {
  return {{
      {"rp_f_bed", false, shareText(fold.bedShare), shareFill(fold.bedShare), "accent"},
      {"rp_f_height", false, shareText(fold.heightShare), shareFill(fold.heightShare),
       fold.heightShare < profile.heightWarnPct ? "warn" : "glow"},
      {"LFE", true, shareText(fold.lfeShare), shareFill(fold.lfeShare),
       fold.lfeShare > profile.lfeWarnPct ? "warn" : "textDim"},
  }};
}
