#pragma once
// Files for the disk streamer and mixers that play the same content once from
// memory and once from a stream ring, so their outputs can be nulled.
#include "core/settings_mirrors.h"
#include "mixer/stream_engine.h"
#include "mixer/stream_source.h"
#include "mixer/voice_mixer.h"
#include "mixer_fixture.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace streamtest {

using Channels = std::vector<std::vector<float>>;

// Content in which every frame of every channel differs from its neighbours
// and from the other channel, so a frame read from the wrong place shows.
inline Channels content(int channels, int64_t frames) {
  Channels c(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
  for (int k = 0; k < channels; ++k)
    for (int64_t i = 0; i < frames; ++i)
      c[static_cast<size_t>(k)][static_cast<size_t>(i)] =
          (k == 0 ? 1e-4f : -0.7e-4f) * static_cast<float>((i * 7 + k * 13) % 2003 + 1);
  return c;
}

// A 32-bit float WAV (exact samples) in the scratch folder.
inline std::string writeWav(const std::string& name, const Channels& c) {
  const std::string path = testenv::scratchFolder("stream") + "/" + name;
  testenv::writeFloatWav(path, c);
  return path;
}

// The mono signal a channel mode takes from the content, worked out here
// independently of the streamer.
inline std::vector<float> folded(const Channels& c, TALVENChannelMode mode) {
  const auto& a = c[0];
  const auto& b = c.size() > 1 ? c[1] : c[0];
  std::vector<float> out(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    switch (mode) {
      case TALVENChannelMode::ch1: out[i] = b[i]; break;
      case TALVENChannelMode::foldSum: out[i] = c.size() > 1 ? (a[i] + b[i]) * 0.5f : a[i]; break;
      default: out[i] = a[i]; break;
    }
  }
  return out;
}

struct Placement {
  int64_t offset = 0, trimStart = 0, trimEnd = 0, fadeIn = 0, fadeOut = 0;
};

// Adds one object at the same place in a mixer, playing from memory or from a ring.
inline int32_t addPlaced(TALVENVoiceMixer& m, const std::string& key, int64_t frameCount, const Placement& p,
                         const mixertest::Samples& samples, const TALVENStreamSource* source) {
  TALVENVoiceMixer::ObjectDescription sound;
  TALVENVoicePlayback& play = sound.playback;
  play.samples = samples ? samples->data() : nullptr;
  play.frameCount = frameCount;
  play.offsetFrames = p.offset;
  play.trimStartFrames = p.trimStart;
  play.trimEndFrames = p.trimEnd;
  play.fadeInFrames = p.fadeIn;
  play.fadeOutFrames = p.fadeOut;
  if (source != nullptr) {
    play.streamRing = source->ring();
    play.streamRingFrames = source->ringFrames;
    play.streamVF = source->validFromBox();
    play.streamVT = source->validToBox();
  }
  sound.x = 0.3f;
  sound.y = 0.1f;
  sound.z = 1.0f;
  sound.keepAlive = samples;
  const auto slot = m.addObject(key, std::move(sound));
  EXPECT_TRUE(slot.has_value());
  return slot.value_or(-1);
}

// Restores the ring-length setting a test changed.
struct RingSeconds {
  explicit RingSeconds(double seconds) { streamRingSeconds = seconds; }
  ~RingSeconds() { streamRingSeconds = 4.0; }
};

}  // namespace streamtest
