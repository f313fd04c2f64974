#pragma once
// What the reference-plus pane draws of a result, as plain values: where each
// block of a segment lane stands, how wide it is drawn and whether its start
// is written on it; the theme role of a segment state; and the fold card's
// five tiles and three share bars with their texts and verdicts under a
// profile's warning limits. Widths in points (device-independent pixels),
// times in seconds, shares in percent. Pure; any thread.
#include "analysis/ref_profile.h"
#include "tools/reference/refplus_fold.h"
#include "tools/reference/refplus_segments.h"

#include <array>
#include <string>
#include <vector>

inline constexpr int kRefPlusLaneHeight = 26;
inline constexpr double kRefPlusBlockGap = 1;         // between two blocks of a lane
inline constexpr double kRefPlusLeastBlock = 3;       // the narrowest block drawn
inline constexpr double kRefPlusLabelledAbove = 46;   // a block wider than this shows its start
inline constexpr double kRefPlusShortestLane = 0.1;   // a lane scales as if it lasted at least this long

struct RefPlusBlock {
  double x = 0;          // from the lane's leading edge
  double width = 0;      // the segment's share of the lane
  double drawn = 0;      // max(width - 1, 3)
  bool labelled = false; // width above kRefPlusLabelledAbove
  std::string start;     // "m:ss"
  std::string end;
};

// The lane's length: the end of its last segment, 1 s without segments.
double refPlusLaneTotal(const std::vector<TLVRefSegment>& segments);
// The blocks of a lane laneWidth wide, in segment order, 1 apart from its
// leading edge; each lane is scaled to its own length.
std::vector<RefPlusBlock> refPlusLaneBlocks(const std::vector<TLVRefSegment>& segments, double laneWidth);

// A theme role at an opacity.
struct RefPlusShade {
  const char* role;
  double opacity;
};
// "empty" textDim .35, "thin" accent .3, "mid" accent .5, "full" accent .75, any other glow .85.
RefPlusShade refPlusStateShade(const std::string& state);
// The states of the legend, in its order.
inline constexpr std::array<const char*, 5> kRefPlusLegendStates{"peak", "full", "mid", "thin", "empty"};

struct RefPlusTile {
  std::string label;     // a localisation key, or the label itself when verbatim
  bool verbatim = false;
  std::string value;
  std::string severity;  // "ok", "warn" or "fail"
};
// Fold level, bass gain (against the profile's limit), fold peak, true peak, correlation.
std::array<RefPlusTile, 5> refPlusFoldTiles(const TLVRefFold& fold, const TLVRefProfile& profile);

struct RefPlusShare {
  std::string label;     // a localisation key, or the label itself when verbatim
  bool verbatim = false;
  std::string value;     // "%.0f%%"
  double fill = 0;       // the filled part of the bar, 0 … 1
  const char* role;      // the bar's colour
};
// Bed, height (against the profile's limit) and LFE (against the profile's limit).
std::array<RefPlusShare, 3> refPlusFoldShares(const TLVRefFold& fold, const TLVRefProfile& profile);
