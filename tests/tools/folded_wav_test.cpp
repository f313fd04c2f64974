// The folded file: what ffprobe and sndfile-info say of it, every frame across
// the write chunks, and the old target kept whole when the write fails.
#include "tools/fold/folded_wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/audio_file.h"
#include "support/log_capture.h"
#include "support/permission_checks.h"
#include "support/test_env.h"

namespace folded_wav_test {

namespace {

std::string folder(const std::string& name) { return testenv::scratchFolder("folded_wav/" + name); }

// Asks ffprobe for one field of the first audio stream, printed as the bare value without section
// wrapper or key. The trailing line ends are stripped so that callers can compare the text with
// EXPECT_EQ. The path sits in single quotes in the shell command, so it must not contain one.
std::string probe(const std::string& path, const std::string& entry) {
  std::string out = testenv::commandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry +
                                           " -of default=noprint_wrappers=1:nokey=1 '" + path + "'");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A sawtooth that repeats every 2000 samples: sample 0 is -0.9, sample 1000 is 0 and sample 1999
// is 0.8991, so nothing reaches full scale. Neighbours within a period differ by about 0.0009, far
// more than a 24-bit step, so swapped channels show. A chunk of 32,768 frames is 65,536 samples,
// 1536 past a whole period, so a repeated or skipped chunk shows too.
std::vector<float> ramp(size_t samples) {
  std::vector<float> x(samples);
  for (size_t s = 0; s < samples; ++s) x[s] = static_cast<float>(static_cast<double>(s % 2000) / 1000.0 - 1.0) * 0.9f;
  return x;
}

TEST(FoldedWAV, WritesStereoOfTheDepthAndRateWithEveryFrame) {
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  ASSERT_TRUE(testenv::toolInstalled("sndfile-info"));
  struct Case {
    int bits;
    double rate;
    size_t samples;
    const char* codec;
  };
  // 100,000 frames take three whole chunks of 32,768 and one of 1,696; an odd last
  // sample is dropped.
  const Case cases[] = {{24, 48000, 200000, "pcm_s24le"}, {32, 96000, 200001, "pcm_f32le"}, {24, 44100, 3, "pcm_s24le"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.samples << " samples");
    const std::string path = folder("formats") + "/out_" + std::to_string(c.bits) + ".wav";
    const std::vector<float> samples = ramp(c.samples);
    LogCapture log(TALVENLogLevel::info);
    ASSERT_EQ(writeFoldedWAV(samples, path, c.bits, c.rate), "");
    log.finish();
    // Integer division drops the odd sample: 200001 samples give 100000 frames, and 3 give 1.
    const auto frames = static_cast<int64_t>(c.samples / 2);
    // The success message must be the last line logged, and it counts frames, not samples.
    EXPECT_NE(log.lines().back().find("Fold: out_" + std::to_string(c.bits) + ".wav geschrieben · " +
                                      std::to_string(frames) + " Frames"),
              std::string::npos);
    EXPECT_EQ(probe(path, "codec_name"), c.codec);
    EXPECT_EQ(probe(path, "channels"), "2");
    EXPECT_EQ(probe(path, "sample_rate"), testenv::fixedText(c.rate, 0));
    // For a WAV stream the time base is one sample period, so duration_ts equals the frame count.
    EXPECT_EQ(probe(path, "duration_ts"), std::to_string(frames));
    const std::string info = testenv::commandOutput("sndfile-info '" + path + "'");
    EXPECT_NE(info.find("Channels    : 2"), std::string::npos) << info;
    EXPECT_NE(info.find("Frames      : " + std::to_string(frames)), std::string::npos) << info;

    // Left and right of every frame, across the chunk edges.
    auto reader = AudioFileReader::open(path);
    ASSERT_TRUE(reader);
    std::vector<float> left(static_cast<size_t>(frames)), right(left.size());
    float* planes[] = {left.data(), right.data()};
    ASSERT_EQ(reader->read(planes, frames), frames);
    // Float samples must come back exactly; 24-bit ones may be off by one quantisation step, 1 /
    // 2^23.
    const double step = c.bits == 32 ? 0 : 1.0 / 8388608;
    for (int64_t t = 0; t < frames; ++t) {
      ASSERT_NEAR(left[static_cast<size_t>(t)], samples[static_cast<size_t>(2 * t)], step) << t;
      ASSERT_NEAR(right[static_cast<size_t>(t)], samples[static_cast<size_t>(2 * t + 1)], step) << t;
    }
  }
}

TEST(FoldedWAV, AFailedWriteLeavesTheOldTargetWhole) {
  const std::string dir = folder("locked");
  const std::string target = dir + "/mix_stereo.wav";
  const std::string before = dir + "/before.bin";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // copy below.
  std::ofstream(target) << "the old folded file";
  std::filesystem::copy_file(target, before, std::filesystem::copy_options::overwrite_existing);
  // Sorted, because directory_iterator gives no fixed order and the lists are compared whole.
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> was = entries();

  EXPECT_EQ(writeFoldedWAV({}, target, 24, 48000), "fo_err_empty");
  {
    // Without write permission on the folder no entry can be created or renamed in it, while the
    // old target stays readable.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    PermissionChecks checks;
    EXPECT_EQ(writeFoldedWAV(ramp(1000), target, 24, 48000), "fo_err_write");
  }
  // Restored before the next case, which would otherwise fail for the locked folder and not for
  // its depth.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  // A depth no writer takes fails too, after the temporary file was made.
  EXPECT_EQ(writeFoldedWAV(ramp(1000), target, 12, 48000), "fo_err_write");
  // cmp returns 0 only when both files are byte for byte the same.
  EXPECT_EQ(testenv::run("cmp -s '" + target + "' '" + before + "'"), 0);
  EXPECT_EQ(entries(), was);  // no temporary file left

  // A writable folder: the new file takes the old one's place.
  ASSERT_EQ(writeFoldedWAV(ramp(1000), target, 24, 48000), "");
  EXPECT_NE(testenv::run("cmp -s '" + target + "' '" + before + "'"), 0);
  EXPECT_EQ(entries(), was);
  EXPECT_EQ(probe(target, "duration_ts"), "500");
}

}  // namespace

}  // namespace folded_wav_test
