// The media player: its peak tap rules, what another JACK client hears of it,
// and its item operations (duration, seek, end, channel count) on the null device.
#include "core/player_state.h"
#include "player/av_peak_levels.h"
#include "player/player_av_engine.h"
#include "platform/audio_output_rtaudio.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace player_av_engine_test {

namespace {

std::string scratch(const std::string& name) { return testenv::scratchFolder("player_av") + "/" + name; }

// A file made by FFmpeg from a lavfi source description.
std::string made(const std::string& name, const std::string& source, const std::string& codec) {
  const std::string path = scratch(name);
  testenv::commandOutput("ffmpeg -v error -y " + source + " " + codec + " '" + path + "'");
  return path;
}

// A null-device engine that plays as fast as the machine runs.
TLVABOutput fastNullDevice() { return {{}, NullDevicePace::asFastAsPossible, {}}; }

// The JACK test server's recorder as the device the engine plays on.
TLVABOutput onRecorder(const std::string& recorderName) {
  // Three parts: a function that makes the backends under a name with the process id, so that runs
  // side by side don't clash, the pace, and a function that picks the device by name. The last
  // gives 0 if the list can't be read or lacks the recorder.
  return {[] { return systemAudioBackends("talven-av-" + std::to_string(getpid())); }, NullDevicePace::realTime,
          [recorderName](AudioOutput& out) -> uint32_t {
            for (const auto& device : out.devices().value_or(std::vector<AudioDeviceInfo>{}))
              if (device.name == recorderName) return device.id;
            return 0;
          }};
}

// Runs the Qt event loop for a while, so that the engine's callbacks can arrive. The short sleep
// leaves time for other threads.
void pump(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void writeInterleaved(const std::string& path, const JackRecorder::Planes& planes) {
  std::vector<float> interleaved;
  // The second plane is read up to the first one's length, so it must be at least as long. The
  // output goes left, right, left, right.
  for (size_t i = 0; i < planes[0].size(); ++i) interleaved.push_back(planes[0][i]), interleaved.push_back(planes[1][i]);
  // Raw floats without a header, the layout of the f32le reference on a little-endian machine. The
  // unnamed stream closes at the end of the statement, so the whole file is written before a
  // script reads it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(interleaved.data()), std::streamsize(interleaved.size() * sizeof(float)));
}

std::map<std::string, double> judge(const std::string& recorded, const std::string& reference, double gain) {
  std::string out;
  EXPECT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/player/av_engine_oracle.py"),
                                   recorded + " " + reference + " " + testenv::numberText(gain), &out),
            0)
      << out;
  std::map<std::string, double> values;
  std::istringstream lines(out);
  for (std::string key; lines >> key;) lines >> values[key];
  return values;
}

// "Pk lev dB" of each channel as sox stats reports it.
std::vector<double> soxPeaksDB(const std::string& path) {
  std::string report;
  // sox writes its statistics to standard error, hence the redirection.
  EXPECT_EQ(testenv::run("sox '" + path + "' -n stats 2>&1", &report), 0) << report;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Pk lev dB", 0) != 0) continue;
    std::istringstream words(line.substr(9));
    std::vector<double> values;
    for (std::string word; words >> word;) values.push_back(testenv::numberIn(word));
    // Three columns exist only for stereo. Another count runs on to the empty result, which the
    // caller catches by checking the size.
    if (values.size() == 3) return {values[1], values[2]};  // overall, left, right
  }
  return {};
}

}  // namespace

TEST(AVPeakLevels, TheTapReadsPlanarInterleavedAndMonoBuffersByItsRules) {
  const float a[] = {0.1f, -0.7f, 0.3f};
  const float b[] = {-0.2f, 0.4f};
  // Left takes 0.5 and -0.6, right takes -0.25 and 0.1, so the peaks by magnitude are 0.6 and
  // 0.25.
  const float pairs[] = {0.5f, -0.25f, -0.6f, 0.1f, 0.9f};  // the trailing 0.9 has no partner
  const float one[] = {0.8f};
  struct Case {
    const char* name;
    std::vector<AVPeakBuffer> buffers;
    bool updated;
    float left, right;
  };
  // A buffer is given by its data, its size in bytes and its interleaved channels. Two or more
  // buffers of one channel are planes; a single one feeds both sides. One float under two channels
  // is 4 bytes, less than a whole pair of 8, so the peaks are 0 though the call reports an update.
  const std::vector<Case> cases = {
      {"two planes", {{a, sizeof a, 1}, {b, sizeof b, 1}}, true, 0.7f, 0.4f},
      {"three planes read the first two", {{b, sizeof b, 1}, {a, sizeof a, 1}, {one, sizeof one, 1}}, true, 0.4f, 0.7f},
      {"a plane without data counts 0", {{a, sizeof a, 1}, {nullptr, 0, 1}}, true, 0.7f, 0.0f},
      {"interleaved pairs", {{pairs, sizeof pairs, 2}}, true, 0.6f, 0.25f},
      {"interleaved under 8 bytes", {{one, sizeof one, 2}}, true, 0.0f, 0.0f},
      {"interleaved without data", {{nullptr, 0, 2}}, true, 0.0f, 0.0f},
      {"mono to both", {{a, sizeof a, 1}}, true, 0.7f, 0.7f},
      {"mono without data", {{nullptr, 0, 1}}, true, 0.0f, 0.0f},
      {"no buffer keeps the values", {}, false, 0.33f, 0.44f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No buffer here can yield these start values, so a side left untouched would show. Exact
    // comparison works because a peak is the magnitude of one sample, not a computed sum.
    float left = 0.33f, right = 0.44f;
    EXPECT_EQ(avPeakLevelsOf(c.buffers, left, right), c.updated);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

TEST(PlayerAVJack, AnotherClientHearsTheFileAsFFmpegConvertsItTimesTheVolume) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string name = "talven-av-rec-" + std::to_string(getpid());
  JackRecorder recorder(name, 2);
  ASSERT_TRUE(recorder.ok());
  // 44.1 kHz float, so the engine converts the rate as FFmpeg's command line does.
  const std::string file = made("sines.wav",
                                "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*441*t)|0.25*sin(2*PI*441*t):s=44100:d=2'",
                                "-c:a pcm_f32le");
  const std::string reference = scratch("reference.f32");
  testenv::commandOutput("ffmpeg -v error -y -i '" + file + "' -ar 48000 -f f32le -c:a pcm_f32le '" + reference + "'");

  PlayerAVEngine engine(onRecorder(name));
  for (const float volume : {1.0f, 0.5f}) {
    SCOPED_TRACE(volume);
    engine.load(QString::fromStdString(file));
    ASSERT_NE(engine.output(), nullptr);
    // On the null device the recorder would hear nothing of the engine, so the test stops here.
    ASSERT_FALSE(engine.output()->isOnNullDevice());
    engine.setVolume(volume);
    pump(300);  // the whole file is in the ring before the recording holds the server
    // Play starts from inside the recording, so the beginning of the sound is caught.
    const auto recorded = recorder.record(48000, [&] { engine.play(); });
    engine.pause();
    ASSERT_TRUE(recorded);
    const std::string raw = scratch("recorded.f32");
    writeInterleaved(raw, *recorded);
    const auto result = judge(raw, reference, volume);
    EXPECT_LT(result.at("maxdiff"), 1e-6);
    EXPECT_GE(result.at("offset"), 0);
    // The peaks are compared at full volume only, as sox measures the file itself. 0.5 is about
    // -6.02 dB and 0.25 about -12.04 dB; the tolerance of 0.09 dB is roughly 1 %, the same width
    // as the linear checks.
    if (volume == 1.0f) {
      // The peaks of the last block: the file's own, as sox finds them.
      const float left = avPeakLevels[0].load(), right = avPeakLevels[1].load();
      EXPECT_NEAR(left, 0.5f, 0.005f);
      EXPECT_NEAR(right, 0.25f, 0.0025f);
      const std::vector<double> sox = soxPeaksDB(file);
      ASSERT_EQ(sox.size(), 2u);
      EXPECT_NEAR(20 * std::log10(left), sox[0], 0.09);
      EXPECT_NEAR(20 * std::log10(right), sox[1], 0.09);
    }
  }
}

TEST(PlayerAVEngine, SeeksAFractionOfAKnownDurationOnlyAndTellsTheEndOnce) {
  PlayerAVEngine engine(fastNullDevice());
  engine.seek(0.5);  // no item
  EXPECT_EQ(engine.currentTime(), 0.0);
  EXPECT_EQ(engine.duration(), 0.0);

  const std::string long200 = made("long.wav", "-f lavfi -i 'sine=f=100:sample_rate=8000:d=200'", "-c:a pcm_s16le");
  engine.load(QString::fromStdString(long200));
  engine.seek(0.5);  // the length is not known yet: nothing
  EXPECT_EQ(engine.currentTime(), 0.0);
  // The length arrives through the event loop after load, and only then does the same seek take
  // effect: 0.5 * 200 = 100 s, reported at once.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return engine.duration() > 0; }));
  EXPECT_DOUBLE_EQ(engine.duration(), 200.0);
  engine.seek(0.5);
  EXPECT_EQ(engine.currentTime(), 100.0);
  pump(100);  // the stream takes the seek; paused, the sound stands there
  EXPECT_EQ(engine.currentTime(), 100.0);

  const std::string unplayable = scratch("broken.wav");
  std::ofstream(unplayable) << "not audio";
  // One engine carries on through the next two items, so the counters run across both: the broken
  // file leaves ended at 0, and the wait on the short file relies on that.
  int ended = 0, failed = 0;
  engine.onEnded = [&] { ++ended; };
  engine.onFailed = [&] { ++failed; };
  // Loading replaces the long file, so its 200 s must not linger: the duration is 0 again and a
  // seek does nothing.
  engine.load(QString::fromStdString(unplayable));
  engine.play();
  pump(300);
  EXPECT_EQ(engine.duration(), 0.0);
  engine.seek(0.5);
  EXPECT_EQ(engine.currentTime(), 0.0);
  EXPECT_EQ(ended, 0) << "an unplayable item stays silent and never ends";
  EXPECT_EQ(failed, 1) << "it says so, once";

  const std::string shortFile = made("short.wav", "-f lavfi -i 'sine=f=440:sample_rate=48000:d=0.3'", "-c:a pcm_s16le");
  engine.load(QString::fromStdString(shortFile));
  engine.play();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return ended > 0; }, 10000));
  // More events after the first end give a second report the chance to show.
  pump(300);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(engine.rate(), 0.0);
  // The position stays near the end of the 0.3 s rather than going back to 0.
  EXPECT_NEAR(engine.currentTime(), 0.3, 0.1);
}

TEST(PlayerAVEngine, TellsTheChannelCountOfTheFirstAudioStreamAfterTheLoad) {
  PlayerAVEngine engine(fastNullDevice());
  // Keeps each count told, so a repeated report would show as a second entry.
  std::vector<int> told;
  engine.onChannels = [&](int channels) { told.push_back(channels); };
  const std::string six = made("six.mp4", "-f lavfi -i 'sine=d=0.5:sample_rate=48000'",
                               "-af 'pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0' -c:a aac");
  const std::string silentFilm =
      made("silent.mp4", "-f lavfi -i testsrc=d=0.5:s=32x24", "-c:v mpeg4");
  engine.load(QString::fromStdString(six));
  EXPECT_TRUE(told.empty()) << "the count arrives after load returned";
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !told.empty(); }));
  EXPECT_EQ(told, std::vector<int>{6});
  engine.load(QString::fromStdString(silentFilm));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return engine.duration() > 0; }));
  // The known duration shows that the film was opened; the extra events give an unwanted count
  // time to arrive.
  pump(100);
  EXPECT_EQ(told, std::vector<int>{6}) << "a movie without sound tells no count";
  // Its picture plays on the silent clock.
  engine.play();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !engine.movie().lastPicture().isNull(); }));
}

}  // namespace player_av_engine_test
