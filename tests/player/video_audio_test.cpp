// The audio of a movie copied into a float WAV, judged against FFmpeg's own
// command-line decode (NumPy compares the samples), soxi and ffprobe.
#include "player/video_audio.h"

#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace video_audio_test {

namespace {

namespace fs = std::filesystem;

// Six channels, each the sine at its own gain, so a swapped channel shows.
constexpr const char* kSixChannels =
    "-f lavfi -i testsrc=d=3 -f lavfi -i sine=d=3:sample_rate=48000 -filter_complex "
    "'[1:a]pan=5.1|c0=c0|c1=0.5*c0|c2=0.25*c0|c3=0.125*c0|c4=0.7*c0|c5=0.3*c0[a]' -map 0:v -map '[a]' -c:v mpeg4";

class VideoAudio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = testenv::scratchFolder("video_audio");
    ffmpeg(std::string(kSixChannels) + " -c:a aac '" + dir_ + "/aac.mp4'");
    ffmpeg(std::string(kSixChannels) + " -c:a pcm_s24le '" + dir_ + "/pcm.mov'");
    ffmpeg("-f lavfi -i testsrc=d=1 -c:v mpeg4 '" + dir_ + "/silent.mp4'");
    for (const char* movie : {"aac.mp4", "pcm.mov"})
      ffmpeg("-i '" + dir_ + "/" + movie + "' -map 0:a:0 -c:a pcm_f32le '" + dir_ + "/" + movie + ".ref.wav'");
  }

  static void ffmpeg(const std::string& arguments) { testenv::commandOutput("ffmpeg -v error -y " + arguments); }

  // The audio stream's length in samples as ffprobe states it.
  static int64_t statedLength(const std::string& movie) {
    return std::stoll(testenv::commandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts "
                                             "-of csv=p=0 '" + movie + "'"));
  }

  // NumPy's reading of a WAV against another: "frames channels rate maxdiff exact", the
  // comparison over the first `frames` frames (all when 0) of each, and the
  // peak of ours over [silentFrom, silentTo).
  static std::string numpy(const std::string& ours, const std::string& ref, int64_t frames = 0, int64_t silentFrom = 0,
                           int64_t silentTo = 0) {
    std::ostringstream script;
    script << "import numpy as np, scipy.io.wavfile as w, warnings\nwarnings.simplefilter('ignore')\n"
           << "ra, a = w.read('" << ours << "')\nrb, b = w.read('" << ref << "')\n"
           << "n = " << frames << " or len(a)\n"
           << "d = float(np.max(np.abs(a[:n].astype(np.float64) - b[:n]))) if len(b) >= n else -1\n"
           << "s = float(np.max(np.abs(a[" << silentFrom << ":" << silentTo << "]))) if " << silentTo << " else 0\n"
           << "print(len(a), a.shape[1], ra, a.dtype, 'exact' if d == 0 else ('%.3g' % d), 'silence' if s == 0 else s)\n";
    std::string out;
    EXPECT_EQ(testenv::runPython(script.str(), &out), 0) << out;
    return out;
  }

  static std::string dir_;
};

std::string VideoAudio::dir_;

TEST_F(VideoAudio, APcmTrackIsCopiedSampleForSample) {
  const std::string out = dir_ + "/pcm.wav";
  ASSERT_TRUE(extractVideoAudio(dir_ + "/pcm.mov", out));
  EXPECT_EQ(numpy(out, dir_ + "/pcm.mov.ref.wav"), std::to_string(statedLength(dir_ + "/pcm.mov")) +
                                                        " 6 48000 float32 exact silence\n");
  // soxi, a reader of its own, sees the same format.
  ASSERT_TRUE(testenv::toolInstalled("soxi"));
  EXPECT_EQ(testenv::commandOutput("soxi -c '" + out + "'"), "6\n");
  EXPECT_EQ(testenv::commandOutput("soxi -r '" + out + "'"), "48000\n");
  EXPECT_EQ(testenv::commandOutput("soxi -b '" + out + "'"), "32\n");
  EXPECT_EQ(testenv::commandOutput("soxi -e '" + out + "'"), "Floating Point PCM\n");
}

TEST_F(VideoAudio, AnAacTrackMatchesFfmpegsDecodeAtItsStatedLength) {
  const std::string out = dir_ + "/aac.wav";
  ASSERT_TRUE(extractVideoAudio(dir_ + "/aac.mp4", out));
  const int64_t length = statedLength(dir_ + "/aac.mp4");
  const std::string judged = numpy(out, dir_ + "/aac.mp4.ref.wav", length);
  std::istringstream fields(judged);
  int64_t frames = 0;
  int channels = 0, rate = 0;
  std::string type, diff;
  fields >> frames >> channels >> rate >> type >> diff;
  EXPECT_EQ(frames, length) << judged;
  EXPECT_EQ(channels, 6);
  EXPECT_EQ(rate, 48000);
  EXPECT_TRUE(diff == "exact" || testenv::numberIn(diff) <= 1e-6) << judged;
}

TEST_F(VideoAudio, AMovieWithoutSoundIsRefusedWithItsLogLine) {
  LogCapture log;
  const std::string out = dir_ + "/none.wav";
  EXPECT_FALSE(extractVideoAudio(dir_ + "/silent.mp4", out));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "VideoAudio: keine Audiospur"));
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(extractVideoAudio(dir_ + "/missing.mp4", out));
}

// Packets that no longer decode become silence of their length: the sound keeps
// its place against the picture and the file the length ffprobe states.
TEST_F(VideoAudio, APacketThatDoesNotDecodeBecomesSilence) {
  const std::string damaged = dir_ + "/damaged.mp4";
  fs::copy_file(dir_ + "/aac.mp4", damaged, fs::copy_options::overwrite_existing);
  // pts,duration,size,pos of every audio packet
  std::istringstream listing(testenv::commandOutput(
      "ffprobe -v error -select_streams a:0 -show_entries packet=pts,duration,size,pos -of csv=p=0 '" + damaged + "'"));
  std::vector<std::array<int64_t, 4>> packets;
  for (std::string line; std::getline(listing, line);) {
    if (line.empty()) continue;
    std::array<int64_t, 4> p{};
    ASSERT_EQ(std::sscanf(line.c_str(), "%ld,%ld,%ld,%ld", &p[0], &p[1], &p[2], &p[3]), 4) << line;
    packets.push_back(p);
  }
  ASSERT_GT(packets.size(), 100u);
  {
    std::fstream file(damaged, std::ios::binary | std::ios::in | std::ios::out);
    for (const size_t index : {40, 70}) {
      file.seekp(packets[index][3]);
      file << std::string(static_cast<size_t>(packets[index][2]), '\xFF');
    }
  }
  LogCapture log;
  const std::string out = dir_ + "/damaged.wav";
  ASSERT_TRUE(extractVideoAudio(damaged, out));
  EXPECT_EQ(log.startingWith("VideoAudio:").size(), 1u);
  const int64_t pts = packets[40][0];
  const std::string intact = dir_ + "/intact.wav";
  ASSERT_TRUE(extractVideoAudio(dir_ + "/aac.mp4", intact));
  // Up to the first damaged packet the copy is the intact one; there it is silent.
  EXPECT_EQ(numpy(out, intact, pts, pts, pts + packets[40][1]),
            std::to_string(statedLength(damaged)) + " 6 48000 float32 exact silence\n");
  EXPECT_TRUE(numpy(out, intact, 0, packets[70][0], packets[70][0] + packets[70][1]).ends_with(" silence\n"));
}

// A movie that ends before its index says is a read error, never a shorter copy.
TEST_F(VideoAudio, AMovieCutShortFailsAndLeavesNoOutput) {
  const std::string whole = dir_ + "/faststart.mov";
  ffmpeg("-i '" + dir_ + "/pcm.mov' -c copy -movflags +faststart '" + whole + "'");
  std::istringstream listing(testenv::commandOutput(
      "ffprobe -v error -select_streams a:0 -show_entries packet=pos -of csv=p=0 '" + whole + "'"));
  std::vector<uint64_t> positions;
  for (std::string line; std::getline(listing, line);)
    if (!line.empty()) positions.push_back(std::stoull(line));
  ASSERT_GT(positions.size(), 100u);
  const uint64_t size = fs::file_size(whole);
  // Inside a packet, and exactly where one begins.
  for (const uint64_t cut : {size * 6 / 10, positions[100]}) {
    SCOPED_TRACE(cut);
    const std::string cutMovie = dir_ + "/cut.mov";
    fs::copy_file(whole, cutMovie, fs::copy_options::overwrite_existing);
    fs::resize_file(cutMovie, cut);
    const std::string out = dir_ + "/cut.wav";
    EXPECT_FALSE(extractVideoAudio(cutMovie, out));
    EXPECT_FALSE(fs::exists(out));
  }
}

// A movie whose sound description claims more channels than a WAV takes is
// refused before anything is allocated for them.
TEST_F(VideoAudio, AMovieClaimingAbsurdChannelsIsRefused) {
  std::ifstream in(dir_ + "/pcm.mov", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The channel count of the 24-bit PCM sound description, 20 bytes after its format id.
  const size_t format = bytes.find("in24");
  ASSERT_NE(format, std::string::npos);
  ASSERT_EQ(bytes.substr(format + 20, 2), std::string("\0\6", 2));
  bytes.replace(format + 20, 2, "\x7F\xFF");
  const std::string wide = dir_ + "/wide.mov";
  std::ofstream(wide, std::ios::binary | std::ios::trunc) << bytes;
  const std::string out = dir_ + "/wide.wav";
  EXPECT_FALSE(extractVideoAudio(wide, out));
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace

}  // namespace video_audio_test
