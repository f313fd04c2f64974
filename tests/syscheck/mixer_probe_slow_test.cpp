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
#include "support/voice_mixer_tables.h"
#include "syscheck/mixer_probe_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <unistd.h>

namespace mixer_probe_slow_test {

namespace {

// A mixer of its own playing into a recorder on the JACK test server, driven
// by the probe's target as in the check.
struct ProbedMixer {
  explicit ProbedMixer(const std::string& deviceName) : device(deviceName, 16) {}
  JackRecorder device;
  std::unique_ptr<TALVENVoiceMixer> mixer = std::make_unique<TALVENVoiceMixer>();
  std::unique_ptr<TALVENOutputEngine> engine;
  std::unique_ptr<TALVENMixerTransport> transport;
  std::unique_ptr<MixerProbeTarget> target;

  // False when the recorder or the device is missing.
  bool connect(const std::string& deviceName) {
    if (!device.ok()) return false;
    engine = std::make_unique<TALVENOutputEngine>(*mixer, TALVENVoicePool::shared(),
                                                  systemAudioBackends(deviceName + "-out"));
    engine->stopWatching();
    const uint32_t deviceId = jacktest::listedDeviceId(*engine, deviceName);
    if (deviceId == 0) return false;
    engine->setOutputDevice(deviceId);
    transport = std::make_unique<TALVENMixerTransport>(*mixer, *engine);
    target = std::make_unique<MixerProbeTarget>(*transport, *mixer, *engine);
    return true;
  }

  // The probe on a worker, as in the check, while this thread runs the event
  // loop that carries its calls to the mixer; none when it does not end in time.
  std::optional<TALVENProbeResult> probe(int64_t cap, int timeoutMs) {
    std::atomic<bool> done{false};
    TALVENProbeResult result;
    std::thread worker([&] {
      result = renderProbe(*target, cap, {}, 0.3);
      done = true;
    });
    const bool finished = testenv::processEventsUntil([&] { return done.load(); }, timeoutMs);
    worker.join();
    return finished ? std::optional(result) : std::nullopt;
  }
};

}  // namespace

TEST(MixerProbeSlow, ClimbsTheLadderOnTheMixerAndLeavesItAsItWas) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string deviceName = "talven-check-" + std::to_string(getpid());
  ProbedMixer probed(deviceName);
  ASSERT_TRUE(probed.connect(deviceName));
  LogCapture log;
  outputMuted = false;
  liveLUFSOn = true;

  const std::optional<TALVENProbeResult> probe = probed.probe(2048, 180'000);
  ASSERT_TRUE(probe);
  const TALVENProbeResult& result = *probe;
  ASSERT_FALSE(result.curve.empty()) << result.reason;
  EXPECT_FALSE(result.reason.empty());
  EXPECT_EQ(result.voices > 0, result.curve.size() > 1 || result.maxed);
  EXPECT_EQ(result.curve[0]["voices"], 64);
  EXPECT_GT(result.curve[0]["blocks"].get<int64_t>(), 0);
  EXPECT_EQ(log.startingWith("PROBE Ergebnis: ").size(), 1u);
  // Stopped, unmuted as before, the live loudness back on, and no probe object left to sound.
  TALVENVoiceMixer& mixer = *probed.mixer;
  EXPECT_FALSE(probed.engine->isRunning());
  EXPECT_FALSE(mixer.isPlaying.load());
  EXPECT_FALSE(outputMuted.load());
  EXPECT_TRUE(liveLUFSOn.load());
  EXPECT_TRUE(mixer.objectSlots().empty());
  const auto objects = VoiceMixerTables::objects(mixer);
  EXPECT_TRUE(std::none_of(objects.begin(), objects.end(), [](const auto& o) { return o.used; }));
  const auto owners = mixer.voiceOwner();
  EXPECT_TRUE(std::all_of(owners.begin(), owners.end(), [](int32_t o) { return o == -1; }));
}

// The same machine, probed ten times running: one verdict, not a voice count
// that moves with a busy moment.
TEST(MixerProbeSlow, TenProbesOnOneMachineGiveOneVerdict) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string deviceName = "talven-check-ten-" + std::to_string(getpid());
  ProbedMixer probed(deviceName);
  ASSERT_TRUE(probed.connect(deviceName));
  LogCapture log;
  std::vector<std::string> verdicts;
  for (int run = 0; run < 10; ++run) {
    const std::optional<TALVENProbeResult> result = probed.probe(1024, 120'000);
    ASSERT_TRUE(result) << run;
    verdicts.push_back(std::to_string(result->voices) + " " + result->reason);
  }
  EXPECT_EQ(std::set<std::string>(verdicts.begin(), verdicts.end()).size(), 1u)
      << testing::PrintToString(verdicts) << "\n" << testing::PrintToString(log.startingWith("PROBE"));
}

}  // namespace mixer_probe_slow_test
