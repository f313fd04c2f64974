// The render probe over the real mixer and output engine on the JACK test
// server of scripts/test.sh: the probe runs on a worker, as in the check, while
// this thread runs the event loop that carries its calls to the mixer.
#include "core/rig_state.h"
#include "core/settings_mirrors.h"
#include "mixer/output_engine.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"
#include "platform/audio_output_rtaudio.h"
#include "support/jack_output_device.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "syscheck/mixer_probe_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <unistd.h>

namespace mixer_probe_slow_test {

TEST(MixerProbeSlow, ClimbsTheLadderOnTheMixerAndLeavesItAsItWas) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string deviceName = "talven-check-" + std::to_string(getpid());
  JackRecorder device(deviceName, 16);
  ASSERT_TRUE(device.ok());
  LogCapture log;
  auto mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENOutputEngine engine(*mixer, TALVENVoicePool::shared(), systemAudioBackends(deviceName + "-out"));
  engine.stopWatching();
  const uint32_t deviceId = jacktest::listedDeviceId(engine, deviceName);
  ASSERT_NE(deviceId, 0u);
  engine.setOutputDevice(deviceId);
  TALVENMixerTransport transport(*mixer, engine);
  MixerProbeTarget target(transport, *mixer, engine);
  outputMuted = false;
  liveLUFSOn = true;

  std::atomic<bool> done{false};
  TALVENProbeResult result;
  std::thread worker([&] {
    result = renderProbe(target, 2048, {}, 0.3);
    done = true;
  });
  const bool finished = testenv::processEventsUntil([&] { return done.load(); }, 180'000);
  worker.join();
  ASSERT_TRUE(finished);

  ASSERT_FALSE(result.curve.empty()) << result.reason;
  EXPECT_FALSE(result.reason.empty());
  EXPECT_EQ(result.voices > 0, result.curve.size() > 1 || result.maxed);
  EXPECT_EQ(result.curve[0]["voices"], 64);
  EXPECT_GT(result.curve[0]["blocks"].get<int64_t>(), 0);
  EXPECT_EQ(log.startingWith("PROBE Ergebnis: ").size(), 1u);
  // Stopped, unmuted as before, the live loudness back on, and no probe object left to sound.
  EXPECT_FALSE(engine.isRunning());
  EXPECT_FALSE(mixer->isPlaying.load());
  EXPECT_FALSE(outputMuted.load());
  EXPECT_TRUE(liveLUFSOn.load());
  EXPECT_TRUE(mixer->keyToObject.empty());
  const auto objects = mixer->objects();
  EXPECT_TRUE(std::none_of(objects.begin(), objects.end(), [](const auto& o) { return o.used; }));
  const auto owners = mixer->voiceOwner();
  EXPECT_TRUE(std::all_of(owners.begin(), owners.end(), [](int32_t o) { return o == -1; }));
}

// The same machine, probed ten times running: one verdict, not a voice count
// that moves with a busy moment.
TEST(MixerProbeSlow, TenProbesOnOneMachineGiveOneVerdict) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string deviceName = "talven-check-ten-" + std::to_string(getpid());
  JackRecorder device(deviceName, 16);
  ASSERT_TRUE(device.ok());
  auto mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENOutputEngine engine(*mixer, TALVENVoicePool::shared(), systemAudioBackends(deviceName + "-out"));
  engine.stopWatching();
  const uint32_t deviceId = jacktest::listedDeviceId(engine, deviceName);
  ASSERT_NE(deviceId, 0u);
  engine.setOutputDevice(deviceId);
  TALVENMixerTransport transport(*mixer, engine);
  MixerProbeTarget target(transport, *mixer, engine);

  LogCapture log;
  std::vector<std::string> verdicts;
  for (int run = 0; run < 10; ++run) {
    std::atomic<bool> done{false};
    TALVENProbeResult result;
    std::thread worker([&] {
      result = renderProbe(target, 1024, {}, 0.3);
      done = true;
    });
    const bool finished = testenv::processEventsUntil([&] { return done.load(); }, 120'000);
    worker.join();
    ASSERT_TRUE(finished) << run;
    verdicts.push_back(std::to_string(result.voices) + " " + result.reason);
  }
  EXPECT_EQ(std::set<std::string>(verdicts.begin(), verdicts.end()).size(), 1u)
      << testing::PrintToString(verdicts) << "\n" << testing::PrintToString(log.startingWith("PROBE"));
}

}  // namespace mixer_probe_slow_test
