#pragma once
// Writes test content as a 32-bit float WAV through the system's own writer, so
// the samples read back are exactly the ones written. Header only; the including
// test links talven_platform.
#include "platform/audio_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testenv {

// One plane per channel, all of the same length; the folder is made if missing.
inline void writeFloatWav(const std::string& path, const std::vector<std::vector<float>>& channels,
                          double rate = 48000) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  AudioFileWriteSettings settings;
  settings.sampleRate = rate;
  settings.channelCount = static_cast<int>(channels.size());
  settings.bitsPerChannel = 32;
  settings.isFloat = true;
  auto writer = AudioFileWriter::create(path, settings);
  ASSERT_TRUE(writer) << path;
  std::vector<const float*> planes;
  for (const auto& channel : channels) planes.push_back(channel.data());
  ASSERT_TRUE(writer->write(planes.data(), static_cast<int64_t>(channels.front().size()))) << path;
  ASSERT_TRUE(writer->close()) << path;
}

}  // namespace testenv
