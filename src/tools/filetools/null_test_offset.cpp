#include "tools/filetools/null_test_offset.h"

#include "analysis/analysis_routines.h"

#include <algorithm>
#include <cmath>

namespace {

// At most this many samples of mono audio give no search at all.
constexpr size_t kShortestSearched = 1024;
constexpr int kCoarseLagBlocks = 500;
constexpr double kBlocksPerSecond = 100;
constexpr int64_t kFineReach = 4096;
constexpr int64_t kNarrowestWindow = 2048;
constexpr int64_t kScoreStride = 64;
// A candidate offset needs more than this many products.
constexpr int64_t kFewestProducts = 16;

// Σ s[j]·b[j] in double over n products, in eight running sums so the
// products of one candidate can be taken side by side.
double dotProduct(const float* s, const float* b, int64_t n) noexcept {
  double sums[8] = {};
  int64_t j = 0;
  for (; j + 8 <= n; j += 8)
    for (int k = 0; k < 8; ++k) sums[k] += double(s[j + k]) * double(b[j + k]);
  double total = ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
  for (; j < n; ++j) total += double(s[j]) * double(b[j]);
  return total;
}

// The start of A's loudest window of f samples (windows every ⌊f/2⌋, scored on every 64th sample).
int64_t loudestWindow(std::span<const float> monoA, int64_t f) {
  const auto n = int64_t(monoA.size());
  const int64_t step = std::max<int64_t>(f / 2, 1);
  int64_t best = 0;
  double bestScore = -1;
  for (int64_t start = 0; start + f <= n; start += step) {
    double score = 0;
    for (int64_t j = 0; j < f; j += kScoreStride) score += std::abs(double(monoA[size_t(start + j)]));
    if (score > bestScore) {
      bestScore = score;
      best = start;
    }
  }
  return best;
}

}  // namespace

std::vector<float> blockPeakEnvelope(std::span<const float> mono, int64_t blockLength) {
  if (blockLength < 1) return {};
  const auto n = int64_t(mono.size());
  std::vector<float> envelope;
  envelope.reserve(size_t((n + blockLength - 1) / blockLength));
  for (int64_t start = 0; start < n; start += blockLength) {
    const int64_t end = std::min(start + blockLength, n);
    float peak = 0;
    for (int64_t i = start; i < end; ++i) peak = std::max(peak, std::abs(mono[size_t(i)]));
    envelope.push_back(peak);
  }
  return envelope;
}

TLVNullOffset findNullTestOffset(std::span<const float> a, std::span<const float> b, int channels, double rate) {
  const std::vector<float> monoA = monoAverage(a, channels);
  const std::vector<float> monoB = monoAverage(b, channels);
  if (monoA.size() <= kShortestSearched || monoB.size() <= kShortestSearched) return {};

  // Coarse: 10 ms peak envelopes, ±5 s. The routine's lag is positive when its
  // first sequence is late, so B goes first.
  const int64_t block = std::max<int64_t>(int64_t(rate / kBlocksPerSecond), 1);
  const CorrelationLag coarseLag =
      crossCorrelationLag(blockPeakEnvelope(monoB, block), blockPeakEnvelope(monoA, block), kCoarseLagBlocks);
  const TLVNullOffset coarse{int64_t(std::trunc(coarseLag.lag / kBlocksPerSecond * rate)), coarseLag.correlation};
  const int64_t e = coarse.offset;

  // Fine: A's loudest stretch of at most 2 s against B within ±4,096 samples of e.
  const auto nA = int64_t(monoA.size());
  const auto nB = int64_t(monoB.size());
  const int64_t f = std::min(nA / 3, int64_t(2 * int64_t(rate)));
  if (f <= int64_t(kShortestSearched)) return coarse;
  const int64_t g = loudestWindow(monoA, f);
  const float* segment = monoA.data() + g;
  const int64_t segmentLength = std::min(g + f, nA) - g;
  const int64_t lo = std::max<int64_t>(0, g + e - kFineReach);
  const int64_t hi = std::min(nB, g + e + f + kFineReach);
  if (hi - lo <= kNarrowestWindow) return coarse;

  bool found = false;
  double best = 0;
  int64_t bestOffset = e;
  for (int64_t o = e - kFineReach; o <= e + kFineReach; ++o) {
    // The j for which g + j + o lies inside [lo, hi).
    const int64_t first = std::max<int64_t>(0, lo - g - o);
    const int64_t last = std::min(segmentLength, hi - g - o);
    if (last - first <= kFewestProducts) continue;
    const double sum = dotProduct(segment + first, monoB.data() + (g + first + o), last - first);
    // Strictly larger only: among equal magnitudes the lowest offset stays.
    if (!found || std::abs(sum) > std::abs(best)) {
      found = true;
      best = sum;
      bestOffset = o;
    }
  }
  double energyS = 0;
  for (int64_t j = 0; j < segmentLength; ++j) energyS += double(segment[j]) * segment[j];
  double energyB = 0;
  for (int64_t i = lo; i < hi; ++i) energyB += double(monoB[size_t(i)]) * monoB[size_t(i)];
  const double norm = std::sqrt(energyS * energyB);
  // No candidate, or silence on either side: the coarse answer stands.
  if (!found || !(norm > 1e-12)) return coarse;
  return {bestOffset, float(best / norm)};
}
