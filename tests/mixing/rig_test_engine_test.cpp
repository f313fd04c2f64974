// The speaker test: routing to one plane, the circle's order and steps, the
// levels, exclusive playback and the start failures on a scripted device pulled
// by hand; the custom test signal sample by sample; the render step's heap use;
// and a JACK client that hears only the tested channel.
#include "mixing/rig_test_engine.h"

#include "core/claim_playback.h"
#include "core/pink_noise.h"
#include "mixing/rig_test_signal.h"
#include "platform/audio_output_rtaudio.h"
#include "support/allocation_counter.h"
#include "support/float_wav.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/log_capture.h"
#include "support/numpy_levels.h"
#include "support/scripted_audio.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <numeric>
#include <unistd.h>

namespace rig_test_engine_test {
namespace {

using Speakers = std::vector<TALVENRigSpeaker>;

// A ticker the test fires by hand.
struct FakeTicker {
  std::function<void()> tick;
  std::chrono::milliseconds interval{0};
  int started = 0;
  RigTestTicker factory() {
    return [this](std::chrono::milliseconds every, std::function<void()> action) {
      interval = every;
      tick = std::move(action);
      ++started;
      return std::make_unique<QObject>();
    };
  }
};

// An engine on one scripted device of `channels` outputs; the script outlives
// every output the engine builds and drops.
struct ScriptedRig {
  ScriptedAudioBackend api{"JACK"};
  FakeTicker ticker;
  std::unique_ptr<RigTestEngine> engine;

  explicit ScriptedRig(uint32_t channels, bool chooseDevice = false) {
    api.listed = std::vector<AudioBackendDevice>{{"out", channels, true}};
    RigTestOutput output;
    output.backends = [this] {
      std::vector<std::unique_ptr<AudioBackend>> list;
      list.push_back(std::make_unique<LentAudioBackend>(api));
      return list;
    };
    if (chooseDevice) output.chooseDevice = [](AudioOutput& out) { return out.defaultOutputDevice(); };
    output.ticker = ticker.factory();
    engine = std::make_unique<RigTestEngine>(output);
  }
  ScriptedAudioBackend::Stream* stream() const { return api.stream(); }
  // The planes that carry any sound in one pulled block.
  std::vector<int> soundingPlanes(uint32_t frames = 512) const {
    std::vector<int> sounding;
    const auto planes = stream()->pull(frames);
    for (size_t p = 0; p < planes.size(); ++p)
      if (std::any_of(planes[p].begin(), planes[p].end(), [](float v) { return v != 0.0f; })) sounding.push_back(int(p));
    return sounding;
  }
};

TALVENRigSpeaker speaker(const char* name, int64_t channel, float x, float z) { return {name, channel, x, 0, z}; }

// Azimuths 0, 90, 180 and 270 on channels 1 … 4, listed out of order, with an
// LFE between them and a second speaker at 90° after the first.
const Speakers& ringRig() {
  static const Speakers rig = {speaker("Rear", 3, 0, -2),    speaker("Left", 4, -2, 0), speaker("Sub lfe", 5, 0, 1),
                               speaker("Front", 1, 0, 2),    speaker("Right", 2, 2, 0),
                               speaker("Right high", 6, 1, 0)};
  return rig;
}

void removeTestSignal() { QFile::remove(testSignalPath()); }

TEST(RigTestEngine, SingleTestRoutesOnePlaneAndKeepsItsGraph) {
  removeTestSignal();
  LogCapture log;
  ScriptedRig rig(16);
  rig.engine->startSingle(3, ringRig());
  ASSERT_TRUE(rig.engine->running());
  EXPECT_EQ(rig.engine->mode(), "single");
  EXPECT_EQ(rig.engine->activeChannel(), 3);
  EXPECT_EQ(rig.engine->outCh(), 6);
  EXPECT_EQ(rig.stream()->channels(), 6u);
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "RigTest: need 6 ch, device has 16 ch @ 48000.0 Hz"));
  EXPECT_EQ(rig.soundingPlanes(), std::vector<int>{2});

  // The sub is left out of circles but reached singly; a channel the graph lacks is ignored.
  rig.engine->startSingle(5, ringRig());
  EXPECT_EQ(rig.soundingPlanes(), std::vector<int>{4});
  rig.engine->startSingle(9, ringRig());
  EXPECT_EQ(rig.engine->activeChannel(), 5);
  EXPECT_EQ(rig.soundingPlanes(), std::vector<int>{4});
  EXPECT_EQ(rig.api.opens, 1) << "the graph is built once";

  // Levels: one per output channel of the last complete tap window (stream
  // frames 2,048 … 4,095, all on channel 5), the RMS of every 8th frame.
  const std::vector<float> buffer = rig.engine->testBuffer();
  rig.stream()->pull(4096 - 3 * 512);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return rig.engine->levels().size() == 6; }, 10000));
  double sum = 0;
  for (size_t k = 0; k < 256; ++k) sum += double(buffer[2048 + 8 * k]) * buffer[2048 + 8 * k];
  const QList<float> levels = rig.engine->levels();
  for (int p = 0; p < 6; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(levels[p], p == 4 ? std::sqrt(sum / 256) : 0.0, 1e-6);
  }
  EXPECT_GT(levels[4], 0.01f);

  rig.engine->stop();
  EXPECT_FALSE(rig.engine->running());
  EXPECT_EQ(rig.stream(), nullptr) << "the stream is closed";
  EXPECT_EQ(rig.engine->mode(), "off");
  EXPECT_EQ(rig.engine->activeChannel(), 0);
  EXPECT_TRUE(rig.engine->levels().isEmpty());
  EXPECT_EQ(rig.engine->outCh(), 6) << "outCh outlives the graph";
}

TEST(RigTestEngine, CircleStepsByAzimuthOncePerTick) {
  removeTestSignal();
  struct Case {
    bool clockwise;
    std::vector<int> channels;  // the start, then one per tick, wrapping
    const char* mode;
  };
  const std::vector<Case> cases = {
      {true, {1, 2, 6, 3, 4, 1, 2}, "circle_cw"},
      {false, {4, 3, 6, 2, 1, 4, 3}, "circle_ccw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ScriptedRig rig(8);
    rig.engine->startCircle(c.clockwise, ringRig());
    ASSERT_TRUE(rig.engine->circling());
    EXPECT_EQ(rig.ticker.interval, std::chrono::milliseconds(1000));
    EXPECT_EQ(rig.engine->mode(), c.mode);
    std::vector<int> visited = {rig.engine->activeChannel()};
    EXPECT_EQ(rig.soundingPlanes(), std::vector<int>{c.channels[0] - 1});
    for (size_t step = 1; step < c.channels.size(); ++step) {
      rig.ticker.tick();
      visited.push_back(rig.engine->activeChannel());
      EXPECT_EQ(rig.soundingPlanes(), std::vector<int>{c.channels[step] - 1}) << "step " << step;
    }
    EXPECT_EQ(visited, c.channels);

    // A single test drops the timer on the same graph.
    rig.engine->startSingle(5, ringRig());
    EXPECT_FALSE(rig.engine->circling());
    EXPECT_EQ(rig.engine->mode(), "single");
    EXPECT_EQ(rig.api.opens, 1);
    EXPECT_EQ(rig.soundingPlanes(), std::vector<int>{4});
  }
}

TEST(RigTestEngine, CircleWithoutAnySpeakerLeftKeepsTheModeAndTheRouting) {
  removeTestSignal();
  const Speakers onlyLfe = {speaker("LFE 1", 1, 0, 1), speaker("sub LfE", 2, 1, 0)};
  ScriptedRig rig(2);
  rig.engine->startCircle(true, onlyLfe);
  EXPECT_TRUE(rig.engine->running()) << "the graph runs silent";
  EXPECT_EQ(rig.engine->mode(), "off");
  EXPECT_EQ(rig.engine->activeChannel(), 0);
  EXPECT_FALSE(rig.engine->circling());
  EXPECT_TRUE(rig.soundingPlanes().empty());

  rig.engine->startSingle(2, onlyLfe);
  rig.engine->startCircle(false, onlyLfe);
  EXPECT_EQ(rig.engine->mode(), "single");
  EXPECT_EQ(rig.soundingPlanes(), std::vector<int>{1});
}

TEST(RigTestEngine, RunningGraphIsNotCheckedAgainAndYieldsToOtherPlayers) {
  removeTestSignal();
  ScriptedRig rig(2);
  rig.engine->startSingle(1, {});
  ASSERT_TRUE(rig.engine->running());
  EXPECT_EQ(rig.engine->outCh(), 2) << "an empty list needs two channels";
  // A list that needs 12 channels while the graph runs: not checked, nothing routed beyond 2.
  rig.engine->startSingle(12, {speaker("Far", 12, 0, 1)});
  EXPECT_FALSE(rig.engine->lastError());
  EXPECT_EQ(rig.engine->activeChannel(), 1);
  EXPECT_EQ(rig.engine->mode(), "single");

  rig.engine->startCircle(true, ringRig());
  claimPlayback("vm", [] {});
  EXPECT_FALSE(rig.engine->running());
  EXPECT_FALSE(rig.engine->circling());
  EXPECT_EQ(rig.engine->mode(), "off");
}

TEST(RigTestEngine, TooFewDeviceChannelsFailsInTheUsersLanguage) {
  removeTestSignal();
  const Speakers wide = {speaker("L", 1, -1, 1), speaker("Top", 12, 0, 1)};
  const struct {
    const char* language;
  } cases[] = {{"en"}, {"de"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    testenv::BundleLanguage language(QString::fromLatin1(c.language));
    const QString expected = testenv::readStringsBundle(QString::fromLatin1(c.language))
                                 .value(QStringLiteral("rig_channels_missing"))
                                 .replace(QStringLiteral("%1"), QStringLiteral("12"))
                                 .replace(QStringLiteral("%2"), QStringLiteral("2"));
    ASSERT_FALSE(expected.contains(QStringLiteral("%")));
    LogCapture log;
    ScriptedRig rig(2);
    rig.engine->startSingle(12, wide);
    EXPECT_FALSE(rig.engine->running());
    EXPECT_EQ(rig.api.opens, 0);
    EXPECT_EQ(rig.engine->mode(), "off");
    ASSERT_TRUE(rig.engine->lastError());
    EXPECT_EQ(*rig.engine->lastError(), expected);
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "RigTest: need 12 ch, device has 2 ch @ 48000.0 Hz"));
  }
}

TEST(RigTestEngine, ChosenDeviceThatWillNotStartLeavesNoGraph) {
  removeTestSignal();
  LogCapture log;
  ScriptedRig rig(4, true);
  rig.api.startError = "device busy";
  rig.engine->startSingle(1, {});
  EXPECT_FALSE(rig.engine->running());
  EXPECT_EQ(rig.engine->mode(), "off");
  EXPECT_EQ(rig.engine->activeChannel(), 0);
  ASSERT_TRUE(rig.engine->lastError());
  EXPECT_EQ(*rig.engine->lastError(), "Test-Engine: device busy");
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "RigTest start failed: device busy"));
  EXPECT_EQ(rig.api.opens, 1);
  EXPECT_EQ(rig.stream(), nullptr);
}

// The test plays where its channels were checked: the system's default device
// refusing the stream is a failure, never a start on the next audio API's
// device or on the silent null device; no device at all is one too.
TEST(RigTestEngine, TheCheckedDeviceOrAFailureNeverAnotherDevice) {
  removeTestSignal();
  for (const bool anyDevice : {true, false}) {
    SCOPED_TRACE(anyDevice ? "the default refuses" : "no device");
    ScriptedAudioBackend jack{"JACK"}, alsa{"ALSA"};
    if (anyDevice) jack.listed = std::vector<AudioBackendDevice>{{"system", 2, true}};
    jack.refused = {"system"};
    alsa.listed = std::vector<AudioBackendDevice>{{"hw:0", 8, true}};
    if (!anyDevice) alsa.listed = std::vector<AudioBackendDevice>{};
    RigTestOutput output;
    output.backends = [&] {
      std::vector<std::unique_ptr<AudioBackend>> list;
      list.push_back(std::make_unique<LentAudioBackend>(jack));
      list.push_back(std::make_unique<LentAudioBackend>(alsa));
      return list;
    };
    RigTestEngine engine(output);
    engine.startSingle(1, {speaker("L", 1, -1, 1)});
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(engine.mode(), "off");
    EXPECT_EQ(alsa.opens, 0);
    ASSERT_TRUE(engine.lastError());
    EXPECT_EQ(*engine.lastError(), anyDevice ? QStringLiteral("Test-Engine: refused by script")
                                             : QStringLiteral("Test-Engine: no output device"));
  }
}

// The custom signal: a file at another rate gives way to 4 s of pink noise; a
// stereo file at the test's rate plays its first channel. Compared sample by
// sample with what the device receives.
TEST(RigTestEngine, CustomTestSignalOnlyAtTheExactRate) {
  const std::string path = testSignalPath().toStdString();
  std::vector<float> first(3000), second(3000, 0.5f);
  for (size_t i = 0; i < first.size(); ++i) first[i] = float(i % 97) / 128.0f - 0.3f;
  const std::vector<float> noise = pinkNoiseBuffer(4, 48000)->channels[0];
  struct Case {
    const char* what;
    std::function<void()> make;
    const std::vector<float>* expected;
  };
  const std::vector<Case> cases = {
      {"44.1 kHz", [&] {
         ASSERT_TRUE(testenv::toolInstalled("sox"));
         std::filesystem::create_directories(std::filesystem::path(path).parent_path());
         testenv::commandOutput("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 1 sine 440");
       }, &noise},
      {"stereo 48 kHz", [&] { testenv::writeFloatWav(path, {first, second}); }, &first},
      {"no file", [&] { removeTestSignal(); }, &noise},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    ScriptedRig rig(2);
    rig.engine->startSingle(2, {});
    ASSERT_TRUE(rig.engine->running());
    ASSERT_EQ(rig.engine->testBuffer(), *c.expected);
    // Two loops and a bit, in device buffers of an odd size.
    const size_t length = c.expected->size();
    std::vector<float> heard;
    while (heard.size() < 2 * length + 100) {
      const auto block = rig.stream()->pull(997);
      heard.insert(heard.end(), block[1].begin(), block[1].end());
    }
    for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], (*c.expected)[i % length]) << "frame " << i;
  }
  removeTestSignal();
}

// A compressed file whose header claims four billion frames over one second
// of audio: memory follows the audio, and the log says how much came.
TEST(RigTestEngine, ACustomSignalsClaimedLengthTakesNoMemory) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string path = testSignalPath().toStdString();
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::string flac = testenv::scratchFolder("rig-test-signal") + "/second.flac";
  testenv::commandOutput("sox -n -r 48000 -c 1 -b 16 '" + flac + "' synth 1 sine 440 vol 0.5");
  // STREAMINFO's 36-bit sample count ends the 26th byte of the file.
  ASSERT_EQ(testenv::runPython("b = bytearray(open('" + flac + "', 'rb').read())\n"
                               "b[21] &= 0xF0\n"
                               "b[22:26] = (4000000000).to_bytes(4, 'big')\n"
                               "open('" + path + "', 'wb').write(b)\n"),
            0);
  LogCapture log;
  testalloc::startRecording();
  const std::optional<std::vector<float>> signal = loadTestSignalFile(testSignalPath(), 48000);
  if (testalloc::available) {
    EXPECT_LT(testalloc::largestRequest(), size_t(64) << 20);
  }
  ASSERT_TRUE(signal);
  EXPECT_EQ(signal->size(), 48000u);
  EXPECT_TRUE(log.contains("RigTest: test_noise.wav endet nach 48000 von 4000000000 angegebenen Frames"));
  removeTestSignal();
}

TEST(RigTestRender, RenderingAndRoutingAllocateNothing) {
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer owns operator new";
  RigTestRender render;
  render.configure(std::vector<float>(1000, 0.25f), 4);
  std::vector<std::vector<float>> planes(4, std::vector<float>(512));
  std::vector<float*> pointers;
  for (auto& plane : planes) pointers.push_back(plane.data());
  const int64_t before = testalloc::allocationsOnThisThread();
  for (int block = 0; block < 40; ++block) {
    render.route(block % 5 - 1);
    render.renderAudio(pointers.data(), 4, 512);
  }
  EXPECT_EQ(testalloc::allocationsOnThisThread(), before);
}

// The render thread keeps playing while the main thread moves the signal and
// reads levels (the thread sanitizer build watches this case).
TEST(RigTestEngine, RoutingWhileTheNullDevicePlays) {
  removeTestSignal();
  RigTestOutput output;
  output.nullDevicePace = NullDevicePace::asFastAsPossible;
  RigTestEngine engine(output);
  engine.startSingle(1, {speaker("A", 1, 0, 1), speaker("B", 2, 1, 0), speaker("C", 3, 0, -1)});
  ASSERT_TRUE(engine.output()->isOnNullDevice());
  for (int i = 0; i < 200; ++i) engine.startSingle(1 + i % 3, {});
  EXPECT_TRUE(testenv::processEventsUntil([&] { return engine.levels().size() == 3; }, 10000));
  engine.stop();
}

TEST(RigTestEngineJack, AnotherClientHearsOnlyTheTestedChannel) {
  removeTestSignal();
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string recorderName = "talven-rig-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 16);
  ASSERT_TRUE(recorder.ok());
  RigTestOutput output;
  output.backends = [] { return systemAudioBackends("talven-rig-" + std::to_string(getpid())); };
  output.chooseDevice = [recorderName](AudioOutput& out) -> uint32_t {
    for (const auto& device : out.devices().value_or(std::vector<AudioDeviceInfo>{}))
      if (device.name == recorderName) return device.id;
    return 0;
  };
  Speakers rig;
  for (int c = 1; c <= 16; ++c) rig.push_back(speaker("S", c, float(c), 1));
  RigTestEngine engine(output);
  engine.startSingle(5, rig);
  ASSERT_TRUE(engine.running()) << engine.lastError().value_or(QString()).toStdString();
  ASSERT_FALSE(engine.output()->isOnNullDevice());
  const auto recorded = recorder.record(48000);
  engine.stop();
  ASSERT_TRUE(recorded);
  for (size_t c = 0; c < 16; ++c) {
    SCOPED_TRACE(c + 1);
    const auto& x = (*recorded)[c];
    const double power = std::inner_product(x.begin(), x.end(), x.begin(), 0.0) / double(x.size());
    const double dbfs = 10.0 * std::log10(std::max(power, 1e-30));
    if (c == 4)
      EXPECT_GT(dbfs, -60.0);
    else
      EXPECT_LT(dbfs, -120.0);
  }
}

// A JACK server at 44.1 kHz, which no stream at 48 kHz may join: the test
// opens the chosen device at the server's rate, and the named channel alone
// carries the signal (levels measured by NumPy).
TEST(RigTestEngineJack, AServerAt44100PlaysTheNamedChannel) {
  removeTestSignal();
  testenv::PrivateJackServer server(44100);
  ASSERT_TRUE(server.running()) << "jackd did not start at 44100 Hz";
  const std::string recorderName = "talven-rig-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 16);
  ASSERT_TRUE(recorder.ok());
  RigTestOutput output;
  output.backends = [] { return systemAudioBackends("talven-rig-" + std::to_string(getpid())); };
  output.chooseDevice = [recorderName](AudioOutput& out) -> uint32_t {
    for (const auto& device : out.devices().value_or(std::vector<AudioDeviceInfo>{}))
      if (device.name == recorderName) return device.id;
    return 0;
  };
  Speakers rig;
  for (int c = 1; c <= 16; ++c) rig.push_back(speaker("S", c, float(c), 1));
  RigTestEngine engine(output);
  engine.startSingle(5, rig);
  ASSERT_TRUE(engine.running()) << engine.lastError().value_or(QString()).toStdString();
  EXPECT_FALSE(engine.lastError());
  ASSERT_FALSE(engine.output()->isOnNullDevice());
  EXPECT_EQ(engine.output()->deviceSampleRate(), 44100u);
  const auto recorded = recorder.record(44100);
  engine.stop();
  ASSERT_TRUE(recorded);
  const std::vector<double> levels = testenv::numpyChannelLevelsDBFS(*recorded);
  ASSERT_EQ(levels.size(), 16u);
  for (size_t c = 0; c < 16; ++c) {
    SCOPED_TRACE(c + 1);
    if (c == 4)
      EXPECT_GT(levels[c], -60.0);
    else
      EXPECT_LT(levels[c], -120.0);
  }
}

}  // namespace

}  // namespace rig_test_engine_test
