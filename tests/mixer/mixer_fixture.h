#pragma once
// A mixer with objects filled the way the engine fills them, rendered offline.
#include "mixer/offline_render.h"
#include "mixer/voice_mixer.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace mixertest {

using Samples = std::shared_ptr<std::vector<float>>;

inline Samples sine(double hz, int64_t frames, float amplitude) {
  return std::make_shared<std::vector<float>>(
      testsignals::sineFrames(hz, amplitude, static_cast<size_t>(frames), static_cast<double>(mixerSampleRate)));
}

// Deterministic, non-repeating content: every frame differs from its neighbours.
inline Samples ramp(int64_t frames, float scale = 1e-4f) {
  auto s = std::make_shared<std::vector<float>>(static_cast<size_t>(frames));
  for (int64_t i = 0; i < frames; ++i)
    (*s)[static_cast<size_t>(i)] = scale * static_cast<float>((i % 997) + 1);
  return s;
}

// Adds an object with in-memory content (none without samples) as the program does.
inline int32_t addObject(TALVENVoiceMixer& m, const std::string& key, const Samples& samples,
                         float x = 0, float y = 0, float z = 1) {
  TALVENVoiceMixer::ObjectDescription sound;
  sound.playback.samples = samples ? samples->data() : nullptr;
  sound.playback.frameCount = samples ? static_cast<int64_t>(samples->size()) : 0;
  sound.x = x;
  sound.y = y;
  sound.z = z;
  sound.keepAlive = samples;
  const auto slot = m.addObject(key, std::move(sound));
  EXPECT_TRUE(slot.has_value());
  return slot.value_or(-1);
}

// How far the output's soft clip may lie from tanh.
inline constexpr float softClipTolerance = 1e-6f;

// Playing, with the transport ramp already open, so output = tanh(mix).
inline void playOpen(TALVENVoiceMixer& m) {
  m.isPlaying = true;
  m.transportRamp = 1.0f;
}

// Renders one block of `frames` into 16 fresh planes.
inline RenderPlanes block(TALVENVoiceMixer& m, int frames) {
  return renderOffline(m, frames, frames);
}

}  // namespace mixertest
