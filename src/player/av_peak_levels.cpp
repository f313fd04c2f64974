/*
 * Finds both channel peaks with one stride loop: stride 1 over a plane, stride 2 from sample 0 and
 * from sample 1 over interleaved pairs.
 */
#include "player/av_peak_levels.h"

#include <cmath>

namespace {

float largestAbsolute(const float* data, size_t count, size_t stride) noexcept {
  float peak = 0.0f;
  if (!data) return peak;
  // std::fmax returns the other operand when one is NaN, so a NaN sample leaves the peak
  // unchanged.
  for (size_t i = 0; i < count; i += stride) peak = std::fmax(peak, std::fabs(data[i]));
  return peak;
}

float planePeak(const AVPeakBuffer& buffer) noexcept {
  return largestAbsolute(buffer.data, buffer.bytes / sizeof(float), 1);
}

}  // namespace

bool avPeakLevelsOf(std::span<const AVPeakBuffer> buffers, float& left, float& right) noexcept {
  if (buffers.empty()) return false;
  if (buffers.size() >= 2) {
    left = planePeak(buffers[0]);
    right = planePeak(buffers[1]);
    return true;
  }
  const AVPeakBuffer& only = buffers[0];
  if (only.channels <= 1) {
    left = right = planePeak(only);
    return true;
  }
  const size_t samples = only.data ? only.bytes / sizeof(float) : 0;
  if (samples < 2) {
    left = right = 0.0f;
    return true;
  }
  const size_t paired = samples - samples % 2;  // a trailing unpaired sample is not read
  left = largestAbsolute(only.data, paired, 2);
  // The count shrinks with the shifted start: of 6 paired samples, 1, 3 and 5 are read.
  right = largestAbsolute(only.data + 1, paired - 1, 2);
  return true;
}
