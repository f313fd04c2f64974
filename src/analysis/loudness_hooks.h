#pragma once
// The live loudness meter as the mixer's render loudness feed: each block of
// the mix goes to the shared live meter.
#include "mixer/render_hooks.h"

// Feeds one block of the mixer's output to the shared live meter. Render
// thread; the shared meter exists first (TALVENLoudness::shared()).
void feedLiveLoudness(const float* const* channels, int channelCount, int frames, double sampleRate) noexcept;

class LiveLoudnessFeed final : public RenderLoudnessFeed {
 public:
  void process(const float* const* channels, int channelCount, int frames, double sampleRate) noexcept override {
    feedLiveLoudness(channels, channelCount, frames, sampleRate);
  }
};
