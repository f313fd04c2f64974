// The live lift end to end on the tests' JACK server: a program plays stereo,
// the live input captures it, the lift places it on the 16-speaker rig through
// a mixer and its transport on a JACK output, and an independent client records
// all 16 channels. Folded to stereo by the fold gains, the left channel holds
// the source's left at unity with the right cancelled, for a minute without a
// resync.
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
#include "support/test_env.h"

#include <QCoreApplication>
#include <QTimer>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace live_lift_jack_test {

namespace {

class LiveLiftJack : public lifttest::LiftHarness {};

constexpr double kLeftHz = 500, kRightHz = 700;
constexpr float kAmplitude = 0.25f;

}  // namespace

TEST_F(LiveLiftJack, TheFoldOfTheRigKeepsTheSourceLeftAtUnity) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string pid = std::to_string(getpid());
  JackRecorder recorder("lift-rec-" + pid, 16);
  ASSERT_TRUE(recorder.ok());
  JackTonePlayer source("LiftSource", 2);
  ASSERT_TRUE(source.ok());

  TALVENOutputEngine engine(*mixer, TALVENVoicePool::shared(), systemAudioBackends("lift-mix-" + pid));
  engine.stopWatching();
  const uint32_t recorderId = jacktest::listedDeviceId(engine, "lift-rec-" + pid);
  ASSERT_NE(recorderId, 0u);
  engine.setOutputDevice(recorderId);
  ASSERT_EQ(engine.startEngine(), "");
  TALVENMixerTransport transport(*mixer, engine);

  TALVENLiveIn& input = TALVENLiveIn::shared();
  TALVENLiveLiftPorts ports;
  ports.startInput = [&input](const AudioInputDevice& device) { return input.start(device); };
  ports.stopInput = [&input] { input.stop(); };
  ports.setOnBlock = [&input](TALVENLiveConsumer* to) { input.setOnBlock(to); };
  ports.chPeaks = [&input] { return input.chPeaks(); };
  ports.play = [&transport] { transport.play(); };
  ports.stop = [&transport] { transport.stop(); };
  ports.after = [](int ms, std::function<void()> work) { QTimer::singleShot(ms, std::move(work)); };
  lift = std::make_unique<TALVENLiveLift>(*mixer, std::move(ports));
  // The lift goes before the transport and the engine its ports reach, whatever fails below.
  const std::unique_ptr<void, std::function<void(void*)>> liftGoesFirst(this, [this](void*) {
    lift->stop();
    lift.reset();
  });

  // Three seconds for the probe and the start; the minute recorded begins once
  // the recorder listens, so the switch to freewheel costs none of it.
  const auto tones = [](size_t frames) {
    JackTonePlayer::Planes planes(2, std::vector<float>(frames));
    for (size_t k = 0; k < frames; ++k) {
      planes[0][k] = kAmplitude * float(std::sin(2 * std::numbers::pi * kLeftHz * double(k) / 48000));
      planes[1][k] = kAmplitude * float(std::sin(2 * std::numbers::pi * kRightHz * double(k) / 48000));
    }
    return planes;
  };
  const uint32_t device = TALVENCaptureDevices::shared().idForClient("LiftSource");
  ASSERT_EQ(lift->start({device, "LiftSource", 2, 48000}), QString());
  const auto probeStart = std::chrono::steady_clock::now();
  source.play(tones(3 * 48000));
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return lift->mode() == TALVENLiveMode::lift && mixer->isPlaying.load() && mixer->blocksSeen.load() > 0; },
      20000));
  // The voices are assigned on the main thread shortly after the decision:
  // the front left channel sounds once they are.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return mixer->channelMeters()[0].load() > 0.01f; }, 20000));
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return std::chrono::steady_clock::now() > probeStart + std::chrono::milliseconds(3500); }, 20000));
  JackTonePlayer::Planes minute = tones(62 * 48000);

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

}  // namespace live_lift_jack_test
