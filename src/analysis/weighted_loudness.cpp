#include "analysis/weighted_loudness.h"

#include <cmath>
#include <string>

#include "analysis/channel_layout.h"
#include "analysis/k_weighting.h"

namespace {

constexpr double kNoBlock = -200.0;

// Energy mean of block loudnesses above -200, in LUFS; -70 for an empty set.
double gatedMean(const std::vector<double>& blocks) {
  double energy = 0;
  int64_t count = 0;
  for (double l : blocks) {
    if (l > kNoBlock) {
      energy += std::pow(10.0, (l - kLoudnessOffsetDB) / 10.0);
      ++count;
    }
  }
  if (count == 0) return -70.0;
  return 10.0 * std::log10(energy / static_cast<double>(count)) + kLoudnessOffsetDB;
}

}  // namespace

float weightedLoudnessLUFS(const std::vector<float>& interleaved, int64_t channels,
                           double sampleRate) {
  if (channels <= 0 || !(sampleRate > 0) || !std::isfinite(sampleRate)) return -70.0f;
  const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
  if (static_cast<int64_t>(sampleRate) / 10 >= frames) return -70.0f;

  const std::vector<std::string> names = channelNamesForCount(channels);
  std::vector<float> weights(static_cast<size_t>(channels), 1.0f);
  for (size_t c = 0; c < names.size(); ++c) weights[c] = loudnessWeightForName(names[c]);

  // K-weight each channel once, from a de-interleaved copy, into channel-major order.
  const TALVENKWeighting kw = TALVENKWeighting::forRate(sampleRate);
  std::vector<float> filtered(static_cast<size_t>(frames * channels));
  std::vector<float> column(static_cast<size_t>(frames));
  for (int64_t c = 0; c < channels; ++c) {
    for (int64_t f = 0; f < frames; ++f) column[f] = interleaved[f * channels + c];
    TALVENKFilterState state;
    kWeightBlock(kw, state, column.data(), filtered.data() + c * frames, frames);
  }

  const int64_t blockLength = std::max<int64_t>(static_cast<int64_t>(sampleRate * 0.4), 1);
  const int64_t hop = blockLength > 3 ? blockLength / 4 : 1;
  if (frames < blockLength) return -70.0f;

  std::vector<double> blocks;
  for (int64_t s = 0; s + blockLength <= frames; s += hop) {
    double sum = 0;
    for (int64_t c = 0; c < channels; ++c) {
      if (!(weights[c] > 0)) continue;
      const float* y = filtered.data() + c * frames + s;
      double z = 0;
      for (int64_t k = 0; k < blockLength; ++k) z += static_cast<double>(y[k]) * y[k];
      sum += weights[c] * (z / static_cast<double>(blockLength));
    }
    blocks.push_back(sum > 0 ? 10.0 * std::log10(sum) + kLoudnessOffsetDB : kNoBlock);
  }

  std::vector<double> kept;
  for (double l : blocks)
    if (l > -70.0) kept.push_back(l);
  if (kept.empty()) return -70.0f;
  const double ungated = gatedMean(kept);
  std::vector<double> relative;
  for (double l : kept)
    if (l > ungated - 10.0) relative.push_back(l);
  return static_cast<float>(relative.empty() ? ungated : gatedMean(relative));
}
