#include "tools/checks/club_transforms.h"

#include "analysis/analysis_routines.h"

#include <algorithm>

std::vector<float> monoSumStereo(std::span<const float> samples, int channels) {
  std::vector<float> out(samples.begin(), samples.end());
  if (channels != 2) return out;
  for (size_t i = 0; i + 1 < out.size(); i += 2) out[i] = out[i + 1] = (samples[i] + samples[i + 1]) * 0.5f;
  return out;
}

std::vector<float> sideOnlyStereo(std::span<const float> samples, int channels) {
  std::vector<float> out(samples.size(), 0.0f);
  if (channels != 2) return out;
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    out[i] = (samples[i] - samples[i + 1]) * 0.5f;
    out[i + 1] = -out[i];
  }
  return out;
}

std::vector<float> monoBelowStereo(std::span<const float> samples, int channels, double rate, double crossoverHz) {
  if (channels != 2 || !(crossoverHz > 0)) return {samples.begin(), samples.end()};
  // The four filters run side by side over the frames, so no filtered copy of
  // a channel is held beside the result: the same samples as four filtered
  // buffers would give, in a fifth of the memory.
  TALVENBandPassLR4 lowL(rate, 0, crossoverHz), lowR(rate, 0, crossoverHz);
  TALVENBandPassLR4 highL(rate, crossoverHz, 0), highR(rate, crossoverHz, 0);
  const size_t frames = samples.size() / 2;
  std::vector<float> out(frames * 2);
  for (size_t k = 0; k < frames; ++k) {
    const float l = samples[2 * k], r = samples[2 * k + 1];
    const float low = (lowL.process(l) + lowR.process(r)) * 0.5f;
    out[2 * k] = low + highL.process(l);
    out[2 * k + 1] = low + highR.process(r);
  }
  return out;
}

std::vector<float> interleaveStereo(std::span<const float> left, std::span<const float> right) {
  const size_t frames = std::min(left.size(), right.size());
  std::vector<float> out(frames * 2);
  for (size_t k = 0; k < frames; ++k) {
    out[2 * k] = left[k];
    out[2 * k + 1] = right[k];
  }
  return out;
}
