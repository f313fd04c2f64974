#pragma once
// Programme-like material for the file benchmarks, written once as 24-bit PCM
// in the temporary folder: per channel, seeded noise through the programme
// low-pass, which the caller shapes sample by sample (a level that swells, a
// bass line under some channels). Header only.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio_file.h"
#include "support/test_signals.h"

// shape(channel, frame, filteredNoise) gives the sample written.
template <typename Shape>
std::string writeProgrammeFile(const char* name, int rate, int channels, int64_t frames, uint64_t seed, Shape shape) {
  constexpr int64_t block = 65536;
  const auto file = std::filesystem::temp_directory_path() / name;
  AudioFileWriteSettings settings;
  settings.sampleRate = rate;
  settings.channelCount = channels;
  settings.bitsPerChannel = 24;
  auto writer = AudioFileWriter::create(file.string(), settings);
  if (!writer) std::abort();
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(block));
  std::vector<const float*> at;
  for (auto& p : planes) at.push_back(p.data());
  testsignals::UniformSource source(seed);
  std::vector<testsignals::ProgrammeLowPass> lowPass(static_cast<size_t>(channels), testsignals::ProgrammeLowPass(rate));
  for (int64_t start = 0; start < frames; start += block) {
    const int64_t n = std::min(block, frames - start);
    for (int c = 0; c < channels; ++c)
      for (int64_t i = 0; i < n; ++i)
        planes[static_cast<size_t>(c)][static_cast<size_t>(i)] =
            static_cast<float>(shape(c, start + i, lowPass[static_cast<size_t>(c)].process(source.next())));
    if (!writer->write(const_cast<float* const*>(at.data()), n)) std::abort();
  }
  if (!writer->close()) std::abort();
  return file.string();
}
