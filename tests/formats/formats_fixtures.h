#pragma once
// Fixtures of the interchange format tests: scratch folders, file bytes, the
// judges' readings (ffprobe's stream fields, sox's decoded samples) and small
// scenes over float WAV files. Header only.
#include "core/neutral_scene.h"
#include "support/file_text.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fmt_test {

namespace fs = std::filesystem;

// A fresh, empty folder below the scratch root.
inline std::string freshFolder(const std::string& name) {
  const std::string path = testenv::scratchFolder("formats/" + name);
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

inline size_t entries(const std::string& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Stream fields as ffprobe reads them, one per line.
inline std::string ffprobe(const std::string& path, const std::string& fields) {
  return testenv::commandOutput("ffprobe -v error -show_entries stream=" + fields + " -of default=nw=1:nk=1 '" +
                                path + "'");
}

// The first picture stream as ffprobe reads it, frames counted by decoding:
// size, frame count and average frame rate, one "key=value" a line.
inline std::string pictureReading(const std::string& path) {
  return testenv::commandOutput("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                "stream=width,height,nb_read_frames,avg_frame_rate -of default=nw=1 '" + path + "'");
}

// The file's samples as sox decodes them, as 24-bit integers, one vector per channel.
inline std::vector<std::vector<int32_t>> soxSamples(const std::string& path, size_t channels) {
  std::string raw;
  EXPECT_EQ(testenv::run("sox '" + path + "' -t s32 -", &raw), 0) << path;
  const size_t frames = raw.size() / 4 / channels;
  std::vector<std::vector<int32_t>> out(channels, std::vector<int32_t>(frames));
  for (size_t f = 0; f < frames; ++f)
    for (size_t c = 0; c < channels; ++c) {
      int32_t v;
      std::memcpy(&v, raw.data() + 4 * (f * channels + c), 4);
      out[c][f] = v >> 8;
    }
  return out;
}

// An element over a file: channels 0 … n − 1, the whole file from the scene start.
inline TALVENNeutralElement element(const std::string& id, const std::string& kind, const std::string& file,
                                    int channels = 1) {
  TALVENNeutralElement e;
  e.id = id;
  e.name = id;
  e.kind = kind;
  e.audio.fileURL = file;
  for (int c = 0; c < channels; ++c) e.audio.channels.push_back(c);
  return e;
}

// A bed element with the labels and the directions of their speakers.
TALVENNeutralElement bedOf(const std::string& id, const std::string& file, const std::vector<std::string>& labels);

// What our own BS.2076-2 checker (bs2076_check.py) reads in an ADM file: its
// "problems" and, with `positions`, every Objects object's position per 10 ms
// under "objects". A failure of the checker itself fails the test.
nlohmann::json bs2076Reading(const std::string& path, bool positions = false);
// The problems the checker found, one per line; empty for a file it accepts.
std::string bs2076Problems(const std::string& path);
// The largest difference, over the object's positions per 10 ms and the three
// axes, between a checker reading mapped back into the project's room (±5
// scene units is the cube's ±1) and the element's positionAt.
double largestPositionError(const nlohmann::json& object, const TALVENNeutralElement& element);

inline TALVENNeutralScene sceneOf(std::vector<TALVENNeutralElement> elements, double duration_s = 0) {
  TALVENNeutralScene scene;
  scene.meta = {"Test", "", 48000, 24, "24", duration_s};
  scene.elements = std::move(elements);
  return scene;
}

}  // namespace fmt_test
