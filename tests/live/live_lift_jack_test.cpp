// The live lift end to end on the tests' JACK server: a program plays stereo,
// the live input captures it, the lift places it on the 16-speaker rig through
// a mixer and its transport on a JACK output, and an independent client records
// all 16 channels. Folded to stereo by the fold gains, the left channel holds
// the source's left at unity with the right cancelled, for a minute without a
// resync; a NaN the program sends leaves the rig sounding.
#include "live/capture_devices.h"
#include "live/live_in.h"
#include "live_lift_fixture.h"
#include "mixer/output_engine.h"
#include "mixer/transport.h"
#include "mixer/voice_pool.h"
#include "platform/audio_output_rtaudio.h"
#include "support/jack_output_device.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/numpy_levels.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <unistd.h>

namespace live_lift_jack_test {

namespace {

constexpr double kLeftHz = 500, kRightHz = 700;
constexpr float kAmplitude = 0.25f;

// Frames of the two tones, left at kLeftHz and right at kRightHz.
JackTonePlayer::Planes stereoTones(size_t frames) {
  JackTonePlayer::Planes planes(2, std::vector<float>(frames));
  for (size_t k = 0; k < frames; ++k) {
    planes[0][k] = kAmplitude * float(std::sin(2 * std::numbers::pi * kLeftHz * double(k) / 48000));
    planes[1][k] = kAmplitude * float(std::sin(2 * std::numbers::pi * kRightHz * double(k) / 48000));
  }
  return planes;
}

// Stands between the live input and the lift on the capture thread: counts
// what that thread allocated from one block to the next, once armed.
struct CaptureSpy final : TALVENLiveConsumer {
  TALVENLiveConsumer* lift = nullptr;
  std::atomic<bool> armed{false};
  std::atomic<int64_t> allocations{0};
  int64_t last = -1;  // capture thread only
  void onBlock(int64_t frames, int64_t channels, const float* samples) noexcept override {
    const int64_t now = testalloc::allocationsOnThisThread();
    if (armed.load() && last >= 0) allocations.fetch_add(now - last);
    last = now;
    if (lift) lift->onBlock(frames, channels, samples);
  }
};

class LiveLiftJack : public lifttest::LiftHarness {
 protected:
  void TearDown() override {
    // The lift goes before the transport and the engine its ports reach, and
    // its last poll still waiting goes before it.
    if (lift) lift->stop();
    pollTimers.reset();
    lift.reset();
    transport.reset();
    engine.reset();
    LiftHarness::TearDown();
  }

  // The live input captures the program `source` plays, the lift places it on
  // the 16-speaker rig through a mixer whose transport plays on the JACK
  // output `recorderName`; the lift runs, and sounds, after a three-second
  // probe of the tones. The input's blocks reach the lift through `spy`.
  void startLift(const std::string& recorderName, const std::string& sourceName, JackTonePlayer& source) {
    engine = std::make_unique<TALVENOutputEngine>(*mixer, TALVENVoicePool::shared(),
                                                  systemAudioBackends(recorderName + "-mix"));
    engine->stopWatching();
    const uint32_t recorderId = jacktest::listedDeviceId(*engine, recorderName);
    ASSERT_NE(recorderId, 0u);
    engine->setOutputDevice(recorderId);
    ASSERT_EQ(engine->startEngine(), "");
    transport = std::make_unique<TALVENMixerTransport>(*mixer, *engine);

    TALVENLiveIn& input = TALVENLiveIn::shared();
    TALVENLiveLiftPorts ports;
    ports.startInput = [&input](const AudioInputDevice& device) { return input.start(device); };
    ports.stopInput = [&input] { input.stop(); };
    ports.setOnBlock = [this, &input](TALVENLiveConsumer* to) {
      spy.lift = to;
      input.setOnBlock(to ? &spy : nullptr);
    };
    ports.chPeaks = [&input] { return input.chPeaks(); };
    ports.play = [this] { transport->play(); };
    ports.stop = [this] { transport->stop(); };
    ports.after = [this](int ms, std::function<void()> work) {
      QTimer::singleShot(ms, pollTimers.get(), std::move(work));
    };
    lift = std::make_unique<TALVENLiveLift>(*mixer, std::move(ports));

    const uint32_t device = TALVENCaptureDevices::shared().idForClient(sourceName);
    ASSERT_EQ(lift->start({device, sourceName, 2, 48000}), QString());
    const auto probeStart = std::chrono::steady_clock::now();
    source.play(stereoTones(3 * 48000));
    ASSERT_TRUE(testenv::processEventsUntil(
        [&] { return lift->mode() == TALVENLiveMode::lift && mixer->isPlaying.load() && mixer->blocksSeen.load() > 0; },
        20000));
    // The voices are assigned on the main thread shortly after the decision:
    // the front left channel sounds once they are.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return mixer->channelMeters()[0].load() > 0.01f; }, 20000));
    ASSERT_TRUE(testenv::processEventsUntil(
        [&] { return std::chrono::steady_clock::now() > probeStart + std::chrono::milliseconds(3500); }, 20000));
  }

  std::unique_ptr<TALVENOutputEngine> engine;
  std::unique_ptr<TALVENMixerTransport> transport;
  // Between the input and the lift: it lives until the lift has stopped in
  // TearDown, after the test's own locals are gone.
  CaptureSpy spy;
  // The context of the lift's polls: a poll that waits dies with it.
  std::unique_ptr<QObject> pollTimers = std::make_unique<QObject>();
};

}  // namespace

TEST_F(LiveLiftJack, TheFoldOfTheRigKeepsTheSourceLeftAtUnity) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string pid = std::to_string(getpid());
  JackRecorder recorder("lift-rec-" + pid, 16);
  ASSERT_TRUE(recorder.ok());
  JackTonePlayer source("LiftSource", 2);
  ASSERT_TRUE(source.ok());
  ASSERT_NO_FATAL_FAILURE(startLift("lift-rec-" + pid, "LiftSource", source));
  JackTonePlayer::Planes minute = stereoTones(62 * 48000);

  const uint64_t resyncsBefore = lift->resyncs();
  recorder.safetyLimit = std::chrono::seconds(600);
  const auto recorded = recorder.record(60 * 48000, [&] { source.play(std::move(minute)); });
  const uint64_t resyncsDuring = lift->resyncs() - resyncsBefore;
  lift->stop();
  ASSERT_TRUE(recorded);
  EXPECT_EQ(resyncsDuring, 0u);
  // The left fold of the recording, then the levels of both tones in it by a
  // least-squares fit (NumPy), against the source's amplitude.
  std::vector<float> fold((*recorded)[0].size(), 0.0f);
  for (size_t c = 0; c < 16; ++c) {
    const float g = stereoFoldGains(lifttest::rig16()[c].name).first;
    for (size_t k = 0; k < fold.size(); ++k) fold[k] += g * (*recorded)[c][k];
  }
  const std::string path = testenv::scratchFolder("live_lift_jack") + "/fold.f32";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(fold.data()),
                                              std::streamsize(fold.size() * sizeof(float)));
  std::string out;
  ASSERT_EQ(testenv::runPython("import numpy as np\n"
                               "x = np.fromfile('" + path + "', dtype='<f4').astype(np.float64)\n"
                               "t = np.arange(len(x)) / 48000.0\n"
                               "def level(hz):\n"
                               "    a = np.column_stack([np.sin(2*np.pi*hz*t), np.cos(2*np.pi*hz*t)])\n"
                               "    c = np.linalg.lstsq(a, x, rcond=None)[0]\n"
                               "    return 20 * np.log10(np.hypot(c[0], c[1]) / " + std::to_string(kAmplitude) + ")\n"
                               "print('%.4f %.4f' % (level(" + std::to_string(kLeftHz) + "), level(" +
                               std::to_string(kRightHz) + ")))\n",
                               &out),
            0);
  std::istringstream levels(out);
  double left = 0, residual = 0;
  levels >> left >> residual;
  EXPECT_NEAR(left, 0.0, 0.1) << out;
  EXPECT_LT(residual, -40.0) << out;
}

// A program that sends one NaN at 1 s, as a broken plugin does: every later
// block of the 16 rig channels is a number and sounds, each channel keeps its
// level within 1 dB (NumPy's), the input counts the one sample, and the
// capture thread allocates nothing from block to block meanwhile.
TEST_F(LiveLiftJack, ANaNFromTheProgramBecomesSilenceAndTheRigPlaysOn) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string pid = std::to_string(getpid());
  JackRecorder recorder("lift-nan-" + pid, 16);
  ASSERT_TRUE(recorder.ok());
  JackTonePlayer source("LiftNaN", 2);
  ASSERT_TRUE(source.ok());
  ASSERT_NO_FATAL_FAILURE(startLift("lift-nan-" + pid, "LiftNaN", source));
  EXPECT_EQ(TALVENLiveIn::shared().nonFinite(), 0u);

  // The tones under noise of each channel's own, then one NaN one second in.
  JackTonePlayer::Planes planes = stereoTones(5 * 48000);
  std::minstd_rand noise(7);
  std::uniform_real_distribution<float> spread(-0.05f, 0.05f);
  for (auto& plane : planes)
    for (float& x : plane) x += spread(noise);
  planes[0][48000] = std::numeric_limits<float>::quiet_NaN();
  spy.armed = true;
  const auto recorded = recorder.record(4 * 48000, [&] { source.play(std::move(planes)); });
  spy.armed = false;
  ASSERT_TRUE(recorded);
  EXPECT_EQ(TALVENLiveIn::shared().nonFinite(), 1u);
  if (testalloc::available) {
    EXPECT_EQ(spy.allocations.load(), 0);
  }

  constexpr size_t kBlock = 1024;
  const auto window = [&](size_t from, size_t to) {
    std::vector<std::vector<float>> planesOf(16);
    for (size_t c = 0; c < 16; ++c) planesOf[c].assign((*recorded)[c].begin() + long(from), (*recorded)[c].begin() + long(to));
    return testenv::numpyChannelLevelsDBFS(planesOf);
  };
  const std::vector<double> before = window(14400, 43200), after = window(62400, 168000);
  ASSERT_EQ(before.size(), 16u);
  ASSERT_EQ(after.size(), 16u);
  // A channel the lift gives nothing (the centre of a plain stereo source)
  // stays silent; every other one sounds on at its level.
  int sounding = 0;
  for (size_t c = 0; c < 16; ++c) {
    SCOPED_TRACE(lifttest::rig16()[c].name);
    EXPECT_NEAR(after[c], before[c], 1.0);
    const bool sounds = before[c] > -60.0;
    sounding += sounds;
    for (size_t k = 48000; k + kBlock <= (*recorded)[c].size(); k += kBlock) {
      const std::vector<float> block((*recorded)[c].begin() + long(k), (*recorded)[c].begin() + long(k + kBlock));
      ASSERT_TRUE(std::ranges::all_of(block, [](float x) { return std::isfinite(x); })) << "block at frame " << k;
      if (sounds) {
        ASSERT_TRUE(std::ranges::any_of(block, [](float x) { return x != 0.0f; })) << "block at frame " << k << " is silent";
      }
    }
  }
  EXPECT_GE(sounding, 12) << "the lift spreads the source over the rig";
}

}  // namespace live_lift_jack_test
