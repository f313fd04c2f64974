/*
 * Measures six frequency bands over half-second windows and cuts the file into segments where
 * those levels jump. halfSecondBandLevels supplies the windows; detectSegments finds the cuts,
 * derives one reference level for the whole file and condenses each stretch between two cuts into
 * a segment. Loudness states are relative to that reference, so they describe a file's own contour
 * and not its absolute level. Positions are window indices until a segment turns them into
 * seconds.
 */
#include "tools/reference/refplus_segments.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_routines.h"
#include "core/log.h"

namespace {

// The loudness states by how far a segment's level lies below the reference
// level: below each limit the state before it.
struct StateLimit {
  float belowDB;
  const char* state;
};
// The ascending order matters: stateFor takes the first limit that applies, and stateRank uses the
// position as the rank.
constexpr StateLimit kStateLimits[] = {{-24, "empty"}, {-12, "thin"}, {-6, "mid"}, {-2, "full"}};
constexpr const char* kLoudestState = "peak";

// A level 8 dB under the reference (-8) is not below -24 or -12 but is below -6, so it is "mid".
// Exactly -2 is not below the last limit and gives "peak".
const char* stateFor(float distanceDB) {
  for (const StateLimit& limit : kStateLimits)
    if (distanceDB < limit.belowDB) return limit.state;
  return kLoudestState;
}

// The highest band level above the activity floor; -144 when none is.
float windowLevel(const TLVWindowBands& bands) {
  float level = kStructureNoneDB;
  for (const float b : bands)
    if (b > kStructureActivityDB) level = std::max(level, b);
  return level;
}

// Mean absolute band change from the window before, over the bands active in
// either window; none when no band is.
bool changesEnough(const TLVWindowBands& before, const TLVWindowBands& now) {
  double sum = 0;
  int counted = 0;
  for (size_t b = 0; b < before.size(); ++b) {
    // A band is skipped only when quiet in both windows; one that enters from -120 to -60 counts
    // with its full 60 dB.
    if (before[b] <= kStructureActivityDB && now[b] <= kStructureActivityDB) continue;
    sum += std::fabs(double(now[b]) - double(before[b]));
    ++counted;
  }
  // Testing the count first avoids dividing by zero between two silent windows. With six active
  // bands, one rising by 36 dB while the rest hold averages 6 and just passes.
  return counted > 0 && sum / counted >= kChangeThresholdDB;
}

// Returns window 0, the cuts and the window count, so n segments give n + 1 entries. With 20
// windows and changes at 5, 9 and 19, the one at 5 is too close to the start and the result is 0,
// 9, 19, 20. The last segment may therefore be shorter than the minimum distance.
std::vector<size_t> boundaries(const std::vector<TLVWindowBands>& levels) {
  std::vector<size_t> cuts{0};
  for (size_t i = 1; i < levels.size(); ++i)
    if (i - cuts.back() >= kMinBoundaryDistance && changesEnough(levels[i - 1], levels[i])) cuts.push_back(i);
  cuts.push_back(levels.size());
  return cuts;
}

float referenceLevel(const std::vector<TLVWindowBands>& levels) {
  std::vector<float> active;
  for (const TLVWindowBands& window : levels)
    if (const float level = windowLevel(window); level > kStructureActivityDB) active.push_back(level);
  if (active.empty()) return kReferenceLevelWithoutActivity;
  std::ranges::sort(active);
  // With 20 active windows this is index 18, the second highest level. A quantile below 1 keeps
  // the index inside the list.
  return active[size_t(double(active.size()) * kReferenceLevelQuantile)];
}

TLVRefSegment segment(const std::vector<TLVWindowBands>& levels, size_t from, size_t to, float reference) {
  TLVRefSegment s;
  s.start = double(from) * 0.5;
  s.end = double(to) * 0.5;
  for (size_t b = 0; b < structureBands.size(); ++b) {
    double sum = 0;
    int counted = 0;
    // This averages decibels, not power. Silent windows count at -120, above the floor, and so
    // pull the mean down.
    for (size_t w = from; w < to; ++w)
      if (levels[w][b] > kStructureMeanFloorDB) {
        sum += levels[w][b];
        ++counted;
      }
    const float mean = counted > 0 ? float(sum / counted) : kStructureNoneDB;
    s.bands.push_back(mean);
    if (mean > kStructureMeanFloorDB) s.levelDB = std::max(s.levelDB, mean);
  }
  // In a wholly silent file the level is -120 and the reference falls back to -20; the distance of
  // -100 gives "empty".
  s.state = stateFor(s.levelDB - reference);
  // Both flags are relative to the segment's loudest band: at a level of -20, a bass mean of -33
  // sets the flag and -34 does not.
  s.hasBass = s.bands[kStructureBassBand] > s.levelDB - kBassFlagBelowDB;
  s.hasDrums = s.bands[kStructureHighBand] > s.levelDB - kDrumsFlagBelowDB;
  return s;
}

}  // namespace

int stateRank(const std::string& state) {
  for (size_t rank = 0; rank < std::size(kStateLimits); ++rank)
    if (state == kStateLimits[rank].state) return int(rank);
  return int(std::size(kStateLimits));
}

std::vector<TLVWindowBands> halfSecondBandLevels(std::span<const float> samples, int channels, double rate) {
  const size_t frames = samples.size() / size_t(std::max(channels, 1));
  if (double(frames) <= std::trunc(rate)) return {};
  // The minimum of 1 keeps the division below defined for rates under 2.
  const size_t hop = std::max<size_t>(size_t(std::trunc(rate * 0.5)), 1);
  const size_t windows = frames / hop;
  if (windows < kMinBandWindows) return {};

  const std::vector<float> mono = monoAverage(samples, channels);
  std::vector<TLVWindowBands> levels(windows);
  for (TLVWindowBands& window : levels) window.fill(kStructureNoneDB);
  for (size_t b = 0; b < structureBands.size(); ++b) {
    // Every band filters the unfiltered signal from a zero state; the frames
    // after the last whole window reach no window and are left out.
    TALVENBandPassLR4 filter(rate, structureBands[b].lowHz, structureBands[b].highHz);
    // The filter is not reset between windows, so they must be processed in time order.
    for (size_t w = 0; w < windows; ++w) {
      double squares = 0;
      for (size_t i = w * hop; i < (w + 1) * hop; ++i) {
        const float y = filter.process(mono[i]);
        squares += double(y) * y;
      }
      const auto rms = float(std::sqrt(squares / double(hop)));
      levels[w][b] = double(rms) > 1e-7 ? float(20.0 * std::log10(double(rms))) : kStructureSilenceDB;
    }
  }
  return levels;
}

std::vector<TLVRefSegment> detectSegments(const std::vector<TLVWindowBands>& levels) {
  if (levels.size() < kMinSegmentWindows) return {};
  const std::vector<size_t> cuts = boundaries(levels);
  const float reference = referenceLevel(levels);
  std::vector<TLVRefSegment> segments;
  std::string states;
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    segments.push_back(segment(levels, cuts[k], cuts[k + 1], reference));
    states += (k == 0 ? "" : " ") + segments.back().state;
  }
  talvenLog(TALVENLogLevel::info, "RefPlus: " + std::to_string(segments.size()) + " Abschnitte · " + states);
  return segments;
}
