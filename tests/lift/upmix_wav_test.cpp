// The upmix file: what ffprobe and soxi read of each depth, an older file at
// the target moved to the Trash only after a good write and kept whole when
// the write fails, and RF64 once a WAV header could not state the size (the
// slow case writes such a file).
#include "lift/upmix_wav.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "analysis/interleaved_wav.h"
#include "platform/audio_file.h"
#include "support/log_capture.h"
#include "support/permission_checks.h"
#include "support/test_env.h"

namespace upmix_wav_test {

namespace {

std::string folder(const std::string& name) {
  const std::string path = testenv::scratchFolder("upmix_wav/" + name);
  std::filesystem::create_directories(path);
  return path;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string probe(const std::string& path, const std::string& entry) {
  return trimmed(testenv::commandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry +
                                        " -of default=noprint_wrappers=1:nokey=1 '" + path + "'"));
}

std::vector<float> ramp(size_t samples) {
  std::vector<float> x(samples);
  for (size_t s = 0; s < samples; ++s) x[s] = static_cast<float>(static_cast<double>(s % 3000) / 1500.0 - 1.0) * 0.9f;
  return x;
}

TEST(UpmixWAV, EachDepthIsReadBackWithItsChannelsRateAndFrames) {
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  ASSERT_TRUE(testenv::toolInstalled("soxi"));
  const struct {
    int bits;
    int channels;
    double rate;
    const char* codec;
    const char* soxiBits;
  } rows[] = {{16, 12, 48000, "pcm_s16le", "16"}, {24, 24, 44100, "pcm_s24le", "24"}, {32, 6, 96000, "pcm_f32le", "32"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bits);
    // 70,001 frames: two whole blocks of 32,768 and a partial one, plus a trailing partial frame.
    const size_t frames = 70001;
    const std::vector<float> samples = ramp(frames * size_t(row.channels) + 1);
    const std::string path = folder("depths") + "/song_" + std::to_string(row.bits) + ".wav";
    LogCapture log(TALVENLogLevel::info);
    ASSERT_EQ(writeUpmixWAV(samples, row.channels, path, row.bits, row.rate), "");
    log.finish();
    EXPECT_NE(log.lines().back().find("Upmix: song_" + std::to_string(row.bits) + ".wav geschrieben · " +
                                      std::to_string(row.channels) + " Kanaele · 70001 Frames"),
              std::string::npos);
    EXPECT_EQ(probe(path, "codec_name"), row.codec);
    EXPECT_EQ(probe(path, "channels"), std::to_string(row.channels));
    EXPECT_EQ(probe(path, "sample_rate"), testenv::fixedText(row.rate, 0));
    EXPECT_EQ(probe(path, "duration_ts"), "70001");
    EXPECT_EQ(trimmed(testenv::commandOutput("soxi -b '" + path + "'")), row.soxiBits);
    EXPECT_EQ(trimmed(testenv::commandOutput("soxi -c '" + path + "'")), std::to_string(row.channels));

    // Every channel of the last frames, past the block edges.
    auto reader = AudioFileReader::open(path);
    ASSERT_TRUE(reader);
    std::vector<std::vector<float>> planes(size_t(row.channels), std::vector<float>(frames));
    std::vector<float*> pointers;
    for (auto& plane : planes) pointers.push_back(plane.data());
    ASSERT_EQ(reader->read(pointers.data(), int64_t(frames)), int64_t(frames));
    const double step = row.bits == 32 ? 0 : row.bits == 24 ? 1.0 / 8388608 : 1.0 / 32768;
    for (size_t t = 65530; t < frames; ++t)
      for (size_t c = 0; c < size_t(row.channels); ++c)
        ASSERT_NEAR(planes[c][t], samples[t * size_t(row.channels) + c], step) << t << " " << c;
  }
}

TEST(UpmixWAV, NothingToWriteTouchesNothing) {
  const std::string target = folder("empty") + "/kept.wav";
  std::ofstream(target) << "older";
  EXPECT_EQ(writeUpmixWAV({}, 12, target, 24, 48000), "up_err_empty");
  EXPECT_EQ(writeUpmixWAV(ramp(100), 0, target, 24, 48000), "up_err_empty");
  EXPECT_EQ(testenv::commandOutput("cat '" + target + "'"), "older");
}

TEST(UpmixWAV, AnOlderFileGoesToTheTrashOnlyAfterAGoodWrite) {
  ASSERT_TRUE(testenv::toolInstalled("trash-list"));
  const std::string dir = folder("outside");
  const std::string target = dir + "/mix_714.wav";
  std::ofstream(target) << "the older upmix";
  const auto trashed = [] {
    std::string listing;
    testenv::run("trash-list 2>/dev/null", &listing);
    return listing.find("mix_714.wav") != std::string::npos;
  };
  ASSERT_FALSE(trashed());

  // A write that fails keeps the older file where it was, whole, and out of the Trash.
  {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    PermissionChecks checks;
    EXPECT_EQ(writeUpmixWAV(ramp(12000), 12, target, 24, 48000), "up_err_write");
  }
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  EXPECT_EQ(writeUpmixWAV(ramp(12000), 12, target, 12, 48000), "up_err_write");  // no writer takes 12 bits
  EXPECT_EQ(testenv::commandOutput("cat '" + target + "'"), "the older upmix");
  EXPECT_FALSE(trashed());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  ASSERT_EQ(writeUpmixWAV(ramp(12000), 12, target, 24, 48000), "");
  EXPECT_TRUE(trashed());
  EXPECT_EQ(probe(target, "channels"), "12");
}

TEST(UpmixWAV, PastTheWAVSizeTheFileIsRF64) {
  // The largest 24-bit 7.1.4 file a WAV header states, and one frame more.
  const int64_t limit = (0xFFFFFFFFll - 65536) / (12 * 3);
  EXPECT_EQ(interleavedWAVContainer(limit, 12, 24), AudioContainer::wav);
  EXPECT_EQ(interleavedWAVContainer(limit + 1, 12, 24), AudioContainer::rf64);
  EXPECT_EQ(interleavedWAVContainer(limit + 1, 12, 32), AudioContainer::rf64);
  EXPECT_EQ(interleavedWAVContainer(48000 * 600, 12, 16), AudioContainer::wav);
}

// 7.1.4 in 32-bit float one frame past what a WAV header states: over 4 GiB
// written. The samples are an anonymous mapping, all of it the kernel's one
// zero page but the first and the last frame, so the source costs no memory.
TEST(UpmixWAVSlow, PastFourGiBTheFileIsRF64AndHoldsEveryFrame) {
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  constexpr size_t channels = 12;
  const auto frames = static_cast<size_t>((0xFFFFFFFFll - 65536) / (channels * 4) + 1);
  const size_t count = frames * channels;
  void* mapped = mmap(nullptr, count * sizeof(float), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  const std::span<float> samples(static_cast<float*>(mapped), count);
  float first[channels], last[channels];
  for (size_t c = 0; c < channels; ++c) {
    first[c] = static_cast<float>(c + 1) / 16;
    last[c] = -first[c];
  }
  std::memcpy(samples.data(), first, sizeof first);
  std::memcpy(samples.data() + count - channels, last, sizeof last);

  const std::string target = folder("rf64") + "/big_714.wav";
  const std::string error = writeUpmixWAV(samples, int(channels), target, 32, 48000);
  munmap(mapped, count * sizeof(float));
  ASSERT_EQ(error, "");
  EXPECT_EQ(probe(target, "codec_name,channels,duration_ts"), "pcm_f32le\n12\n" + std::to_string(frames));

  // An RF64 header, then the data to the file's end: its first and last frames as given.
  const auto size = std::filesystem::file_size(target);
  const auto data = size - count * sizeof(float);
  std::ifstream in(target, std::ios::binary);
  char head[4];
  in.read(head, 4);
  EXPECT_EQ(std::string(head, 4), "RF64");
  float read[channels];
  in.seekg(std::streamoff(data));
  in.read(reinterpret_cast<char*>(read), sizeof read);
  EXPECT_EQ(std::memcmp(read, first, sizeof first), 0);
  in.seekg(std::streamoff(size - sizeof last));
  in.read(reinterpret_cast<char*>(read), sizeof read);
  EXPECT_EQ(std::memcmp(read, last, sizeof last), 0);
  in.close();
  std::filesystem::remove(target);
}

}  // namespace

}  // namespace upmix_wav_test
