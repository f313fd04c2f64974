#include "analysis/loudness_hooks.h"

#include "analysis/loudness.h"

void feedLiveLoudness(const float* const* channels, int channelCount, int frames, double sampleRate) noexcept {
  TALVENLoudness::shared().process(channels, channelCount, frames, static_cast<float>(sampleRate));
}
