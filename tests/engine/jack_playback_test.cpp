// A package played through the JACK server of scripts/test.sh: the feed starts
// the mixer's output on a device that another JACK client records.
#include "support/jack_test_server.h"
#include "engine/player_interface.h"
#include "engine_fixture.h"
#include "mixer/output_engine.h"
#include "mixer/physics_settings.h"
#include "mixer/voice_pool.h"
#include "platform/audio_output_rtaudio.h"
#include "support/jack_recorder.h"

#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace enginetest::jack_playback_test {
namespace {

// Peak of both test tones. The tolerance below scales with it: 0.02 · 0.02 = 0.0004.
constexpr float kAmplitude = 0.02f;

class JackPlaybackTest : public EngineTest {
 protected:
  // distanceRolloff is a global that the test sets to 0. Restoring it here also covers a test that
  // an ASSERT ended early.
  void TearDown() override {
    distanceRolloff = 1;
    EngineTest::TearDown();
  }
};

TEST_F(JackPlaybackTest, APackagePlaysOnTheRigChannelsOfADevice) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  // The process id keeps the client names of parallel runs apart, and the recorder is later found
  // among the output devices by this exact name.
  const std::string recorderName = "talven-engine-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 16);
  ASSERT_TRUE(recorder.ok());
  TALVENOutputEngine output(mixer(), TALVENVoicePool::shared(),
                            systemAudioBackends("talven-engine-" + std::to_string(getpid())));
  output.stopWatching();
  // 0 stands for "not found", which the assertion after the loop relies on.
  uint32_t recorderId = 0;
  for (const auto& device : output.outputDevices())
    if (device.name == recorderName) recorderId = device.id;
  ASSERT_NE(recorderId, 0u);
  output.setOutputDevice(recorderId);
  // Through these two callbacks the engine learns the device's channel count and starts its
  // output.
  engine().services.outputChannels = [&] { return output.output().outputChannels(); };
  engine().services.startMixerOutput = [&] { return output.startEngine(); };

  rigOutputMode = "rig";
  TALVEN_RIG_SPEAKERS = rig71();
  // The object sits √2 from the listener; with rolloff off, the expected level is amplitude times
  // pan gain, with no distance factor.
  distanceRolloff = 0;
  const fs::path folder = packageFolder("jack");
  writeWav(folder / "tracks" / "mono.wav", {{500, kAmplitude}}, 96'000);
  writeWav(folder / "tracks" / "bed.wav", {{1100, kAmplitude}}, 96'000);
  json mono = track("mono", "spatial_object", "tracks/mono.wav");
  mono["initial_position"] = {{"x", -1}, {"y", 0}, {"z", 1}};
  writeJsonFiles(folder, manifestJson("Jack", 2.0, 2),
                 spatialJson(json::array({mono, track("bed", "bed", "tracks/bed.wav")})));
  // Sends the whole bed to one speaker, expected below at index 4, the fifth channel.
  bedMap["bed"] = "Lss";

  ASSERT_TRUE(talvenOpen(zipFolder(folder).string()));
  ASSERT_TRUE(talvenPrepare());
  EXPECT_TRUE(engine().rigLive);  // the device's 16 channels carry the 8 of the rig
  engine().feedVoiceMixer();
  ASSERT_TRUE(output.isRunning());
  ASSERT_FALSE(output.output().isOnNullDevice());
  EXPECT_FALSE(logLinesWith("VoiceMixer Engine OK").empty());
  while (mixer().pendingCommandCount() != 0) std::this_thread::yield();

  // Playback begins only after the command queue has drained, so the voices are already in place.
  const auto recorded = recorder.record(48'000, [&] { mixer().isPlaying = true; });
  mixer().isPlaying = false;
  // Comes before the assertion so that a failed recording leaves the output stopped too.
  output.stopEngine();
  ASSERT_TRUE(recorded);

  // Past the transport's fade-in: the tone of each track on its channels only.
  const std::vector<float> pan = rigPanGains(TALVEN_RIG_SPEAKERS, -1, 0, 1, 0, 2.0f);
  for (size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE("channel " + std::to_string(k + 1));
    // Different frequencies let one recording be measured per track: 500 Hz must follow the pan
    // gains, 1100 Hz must appear on one channel alone. The tolerance is absolute, so it also
    // bounds leakage into silent channels.
    EXPECT_NEAR(toneAmplitude((*recorded)[k], 500, 9600, 24'000), kAmplitude * pan[k], 0.02 * kAmplitude);
    EXPECT_NEAR(toneAmplitude((*recorded)[k], 1100, 9600, 24'000), k == 4 ? kAmplitude : 0.0f, 0.02 * kAmplitude);
  }
}

}  // namespace
}  // namespace enginetest::jack_playback_test
