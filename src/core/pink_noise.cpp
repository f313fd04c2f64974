#include "core/pink_noise.h"

#include <cmath>
#include <new>

float TALVENPinkNoise::next() noexcept {
  state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
  // The top 31 bits as a signed value: white noise in [-1, 1).
  const float w = static_cast<float>(static_cast<int64_t>(state_) >> 33) / 2147483648.0f;
  b0_ = 0.99886f * b0_ + 0.0555179f * w;
  b1_ = 0.99332f * b1_ + 0.0750759f * w;
  b2_ = 0.96900f * b2_ + 0.1538520f * w;
  b3_ = 0.86650f * b3_ + 0.3104856f * w;
  b4_ = 0.55000f * b4_ + 0.5329522f * w;
  b5_ = -0.7616f * b5_ - 0.0168980f * w;
  const float pink = b0_ + b1_ + b2_ + b3_ + b4_ + b5_ + b6_ + 0.5362f * w;
  b6_ = 0.115926f * w;
  return pink * 0.11f * 0.25f;
}

std::optional<TALVENFloatBuffer> pinkNoiseBuffer(double seconds, double sampleRate) {
  if (!(sampleRate > 0) || !std::isfinite(sampleRate)) return std::nullopt;
  const double frames = seconds * sampleRate;
  if (!(frames >= 0 && frames < 4294967296.0)) return std::nullopt;
  TALVENFloatBuffer buffer;
  buffer.sampleRate = sampleRate;
  buffer.frameLength = static_cast<int64_t>(frames);
  try {
    buffer.channels.emplace_back(static_cast<size_t>(buffer.frameLength));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  TALVENPinkNoise noise;
  for (float& sample : buffer.channels[0]) sample = noise.next();
  return buffer;
}
