#include "tools/filetools/null_test_offset.h"

#include "analysis/analysis_routines.h"
#include "tools/filetools/null_test_correlation.h"

#include <algorithm>
#include <cmath>

namespace {

// At most this many samples of mono audio give no search at all.
constexpr size_t kShortestSearched = 1024;
constexpr int kCoarseLagBlocks = 500;
constexpr double kBlocksPerSecond = 100;
constexpr int64_t kFineReach = 4096;
constexpr int64_t kNarrowestWindow = 2048;
constexpr int64_t kOffsetScoreStride = 64;
// A candidate offset needs more than this many products.
constexpr int64_t kFewestProducts = 16;

// The mono sample of frame i of interleaved audio, taken exactly as
// monoAverage takes it, so that no whole mono copy of a file is needed.
class MonoView {
 public:
  MonoView(std::span<const float> interleaved, int channels)
      : samples_(interleaved), channels_(std::max(channels, 1)) {}
  size_t size() const { return samples_.size() / size_t(channels_); }
  float operator[](size_t i) const {
    if (channels_ < 2) return samples_[i];
    const float* frame = samples_.data() + i * size_t(channels_);
    float sum = 0;
    for (int c = 0; c < channels_; ++c) sum += frame[c];
    return sum / float(channels_);
  }
  std::vector<float> copy(int64_t from, int64_t to) const {
    std::vector<float> out(size_t(to - from));
    for (int64_t i = from; i < to; ++i) out[size_t(i - from)] = (*this)[size_t(i)];
    return out;
  }

 private:
  std::span<const float> samples_;
  int channels_;
};

// The largest absolute value of each block of `mono(i)` for i below n. Eight
// running peaks per block, so the block's samples can be taken side by side;
// the largest of them is the same whatever their grouping.
template <typename Mono>
std::vector<float> peakEnvelope(size_t n, int64_t blockLength, Mono mono) {
  if (blockLength < 1) return {};
  const auto length = size_t(blockLength);
  std::vector<float> envelope;
  envelope.reserve((n + length - 1) / length);
  for (size_t start = 0; start < n; start += length) {
    const size_t end = std::min(start + length, n);
    float peaks[8] = {};
    size_t i = start;
    for (; i + 8 <= end; i += 8)
      for (size_t k = 0; k < 8; ++k) peaks[k] = std::max(peaks[k], std::abs(mono(i + k)));
    float peak = 0;
    for (const float p : peaks) peak = std::max(peak, p);
    for (; i < end; ++i) peak = std::max(peak, std::abs(mono(i)));
    envelope.push_back(peak);
  }
  return envelope;
}

// blockPeakEnvelope of the interleaved audio's mono average, without the average
// itself; a stereo frame's mono sample is spelled out as the view takes it.
std::vector<float> monoPeakEnvelope(std::span<const float> interleaved, int channels, int64_t blockLength) {
  const MonoView mono(interleaved, channels);
  if (channels == 2) {
    const float* x = interleaved.data();
    return peakEnvelope(mono.size(), blockLength,
                        [x](size_t i) { return (0.0f + x[2 * i] + x[2 * i + 1]) / 2.0f; });
  }
  return peakEnvelope(mono.size(), blockLength, [&mono](size_t i) { return mono[i]; });
}

// The start of A's loudest window of f samples (windows every ⌊f/2⌋, scored on every 64th sample).
int64_t loudestOffsetWindow(const MonoView& monoA, int64_t f) {
  const auto n = int64_t(monoA.size());
  const int64_t step = std::max<int64_t>(f / 2, 1);
  int64_t best = 0;
  double bestScore = -1;
  for (int64_t start = 0; start + f <= n; start += step) {
    double score = 0;
    for (int64_t j = 0; j < f; j += kOffsetScoreStride) score += std::abs(double(monoA[size_t(start + j)]));
    if (score > bestScore) {
      bestScore = score;
      best = start;
    }
  }
  return best;
}

double windowEnergy(const std::vector<float>& samples) {
  double sum = 0;
  for (const float x : samples) sum += double(x) * x;
  return sum;
}

}  // namespace

std::vector<float> blockPeakEnvelope(std::span<const float> mono, int64_t blockLength) {
  return peakEnvelope(mono.size(), blockLength, [mono](size_t i) { return mono[i]; });
}

TLVNullOffset findNullTestOffset(std::span<const float> a, std::span<const float> b, int channels, double rate) {
  const MonoView monoA(a, channels);
  const MonoView monoB(b, channels);
  if (monoA.size() <= kShortestSearched || monoB.size() <= kShortestSearched) return {};

  // Coarse: 10 ms peak envelopes, ±5 s. The routine's lag is positive when its
  // first sequence is late, so B goes first.
  const int64_t block = std::max<int64_t>(int64_t(rate / kBlocksPerSecond), 1);
  const CorrelationLag coarseLag =
      crossCorrelationLag(monoPeakEnvelope(b, channels, block), monoPeakEnvelope(a, channels, block), kCoarseLagBlocks);
  const TLVNullOffset coarse{int64_t(std::trunc(coarseLag.lag / kBlocksPerSecond * rate)), coarseLag.correlation};
  const int64_t e = coarse.offset;

  // Fine: A's loudest stretch of at most 2 s against B within ±4,096 samples of e.
  const auto nA = int64_t(monoA.size());
  const auto nB = int64_t(monoB.size());
  const int64_t f = std::min(nA / 3, int64_t(2 * int64_t(rate)));
  if (f <= int64_t(kShortestSearched)) return coarse;
  const int64_t g = loudestOffsetWindow(monoA, f);
  const std::vector<float> segment = monoA.copy(g, std::min(g + f, nA));
  const int64_t lo = std::max<int64_t>(0, g + e - kFineReach);
  const int64_t hi = std::min(nB, g + e + f + kFineReach);
  if (hi - lo <= kNarrowestWindow) return coarse;
  const std::vector<float> window = monoB.copy(lo, hi);
  const double norm = std::sqrt(windowEnergy(segment) * windowEnergy(window));
  // Silence on either side: the coarse answer stands.
  if (!(norm > 1e-12)) return coarse;

  // Candidate o pairs segment[j] with window[j + g + o - lo], lag g + o - lo.
  const int64_t shift = g - lo;
  const StrongestLag strongest =
      strongestSlidingLag(segment, window, shift + e - kFineReach, shift + e + kFineReach, kFewestProducts);
  // No candidate: the coarse answer stands.
  if (!strongest.found) return coarse;
  return {strongest.lag - shift, float(strongest.sum / norm)};
}
