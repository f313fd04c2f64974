#include "analysis/weighted_loudness.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/channel_layout.h"
#include "analysis/k_weighting.h"

namespace {

constexpr float kNoBlock = -200.0f;

// Sums of squared K-weighted samples of one channel per hop-long segment, and of
// the first `head` samples of each segment, so that every 400 ms block (a whole
// number of segments and a short rest) adds up from a few sums instead of
// re-reading the overlapped samples four times.
struct SegmentSums {
  std::vector<double> whole, head;
};

SegmentSums segmentSums(const std::vector<float>& interleaved, int64_t channels, int64_t channel, int64_t frames,
                        int64_t hop, int64_t head, const TALVENKWeighting& kw) {
  const int64_t segments = (frames + hop - 1) / hop;
  SegmentSums sums{std::vector<double>(static_cast<size_t>(segments)),
                   std::vector<double>(static_cast<size_t>(segments))};
  std::vector<float> column(static_cast<size_t>(hop)), weighted(static_cast<size_t>(hop));
  TALVENKFilterState state;
  for (int64_t s = 0; s < segments; ++s) {
    const int64_t first = s * hop;
    const int64_t n = std::min(hop, frames - first);
    for (int64_t k = 0; k < n; ++k) column[static_cast<size_t>(k)] = interleaved[static_cast<size_t>((first + k) * channels + channel)];
    kWeightBlock(kw, state, column.data(), weighted.data(), n);
    const int64_t headEnd = std::min(head, n);
    double z = 0;
    for (int64_t k = 0; k < headEnd; ++k) z += static_cast<double>(weighted[static_cast<size_t>(k)]) * weighted[static_cast<size_t>(k)];
    sums.head[static_cast<size_t>(s)] = z;
    for (int64_t k = headEnd; k < n; ++k) z += static_cast<double>(weighted[static_cast<size_t>(k)]) * weighted[static_cast<size_t>(k)];
    sums.whole[static_cast<size_t>(s)] = z;
  }
  return sums;
}

}  // namespace

float meanBlockLoudness(std::span<const float> blockLUFS) {
  double energy = 0;
  int64_t count = 0;
  for (const float l : blockLUFS) {
    if (l > kNoBlock) {
      energy += std::pow(10.0, (static_cast<double>(l) - kLoudnessOffsetDB) / 10.0);
      ++count;
    }
  }
  if (count == 0) return -70.0f;
  return static_cast<float>(10.0 * std::log10(energy / static_cast<double>(count)) + kLoudnessOffsetDB);
}

float weightedLoudnessLUFS(const std::vector<float>& interleaved, int64_t channels,
                           double sampleRate) {
  if (channels <= 0 || !(sampleRate > 0) || !std::isfinite(sampleRate)) return -70.0f;
  const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
  if (static_cast<int64_t>(sampleRate) / 10 >= frames) return -70.0f;

  const int64_t blockLength = std::max<int64_t>(static_cast<int64_t>(sampleRate * 0.4), 1);
  const int64_t hop = blockLength > 3 ? blockLength / 4 : 1;
  if (frames < blockLength) return -70.0f;
  // A block is `spanned` whole segments and the first `rest` samples of the next.
  const int64_t spanned = blockLength / hop;
  const int64_t rest = blockLength % hop;

  const std::vector<std::string> names = channelNamesForCount(channels);
  const TALVENKWeighting kw = TALVENKWeighting::forRate(sampleRate);
  const int64_t blockCount = (frames - blockLength) / hop + 1;
  std::vector<double> power(static_cast<size_t>(blockCount), 0.0);
  for (int64_t c = 0; c < channels; ++c) {
    const float weight = loudnessWeightForName(names[static_cast<size_t>(c)]);
    if (!(weight > 0)) continue;
    const SegmentSums sums = segmentSums(interleaved, channels, c, frames, hop, rest, kw);
    for (int64_t b = 0; b < blockCount; ++b) {
      double z = 0;
      for (int64_t s = b; s < b + spanned; ++s) z += sums.whole[static_cast<size_t>(s)];
      if (rest > 0) z += sums.head[static_cast<size_t>(b + spanned)];
      power[static_cast<size_t>(b)] += weight * (z / static_cast<double>(blockLength));
    }
  }

  std::vector<float> kept;
  for (const double sum : power) {
    const double l = sum > 0 ? 10.0 * std::log10(sum) + kLoudnessOffsetDB : kNoBlock;
    if (l > -70.0) kept.push_back(static_cast<float>(l));
  }
  if (kept.empty()) return -70.0f;
  const float ungated = meanBlockLoudness(kept);
  std::vector<float> relative;
  for (const float l : kept)
    if (l > ungated - 10.0f) relative.push_back(l);
  return relative.empty() ? ungated : meanBlockLoudness(relative);
}
