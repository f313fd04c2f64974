#pragma once
// Programme-like stereo for the lift benchmarks: two tones, a bass tone and
// independent noise per channel, from a seeded generator. Header only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio_file.h"

namespace benchsupport {

// Interleaved stereo frames [first, first + frames) at the rate; state carries
// the noise generator from block to block.
inline std::vector<float> stereoProgramme(int64_t first, int64_t frames, double rate, uint32_t& state) {
  std::vector<float> mix(static_cast<size_t>(frames) * 2);
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(first + i) / rate;
    for (int c = 0; c < 2; ++c) {
      state = state * 1664525u + 1013904223u;
      const float noise = (static_cast<float>(state >> 8) * 0x1p-24f - 0.5f) * 0.2f;
      const double tone = 0.3 * std::sin(2 * std::numbers::pi * (c == 0 ? 220 : 330) * t) +
                          0.2 * std::sin(2 * std::numbers::pi * 55 * t);
      mix[static_cast<size_t>(i * 2 + c)] = static_cast<float>(tone) + noise;
    }
  }
  return mix;
}

// The same material as a 32-bit float WAV file, written in blocks; false when
// the file cannot be written.
inline bool writeStereoProgramme(const std::string& path, int64_t frames, double rate, uint32_t seed) {
  AudioFileWriteSettings settings;
  settings.sampleRate = rate;
  settings.channelCount = 2;
  settings.bitsPerChannel = 32;
  settings.isFloat = true;
  auto writer = AudioFileWriter::create(path, settings);
  if (!writer) return false;
  constexpr int64_t block = 65536;
  std::vector<float> left(block), right(block);
  for (int64_t done = 0; done < frames;) {
    const int64_t n = std::min(block, frames - done);
    const std::vector<float> mix = stereoProgramme(done, n, rate, seed);
    for (int64_t i = 0; i < n; ++i) {
      left[size_t(i)] = mix[size_t(2 * i)];
      right[size_t(i)] = mix[size_t(2 * i + 1)];
    }
    const float* planes[2] = {left.data(), right.data()};
    if (!writer->write(planes, n)) return false;
    done += n;
  }
  return writer->close();
}

}  // namespace benchsupport
