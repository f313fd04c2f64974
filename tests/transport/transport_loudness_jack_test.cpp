// The loudness group end to end: a sox sine plays through the object mixer on
// the tests' JACK server while an independent JACK client records the output;
// the integrated value the group shows equals libebur128's on the recording.
#include "analysis/loudness.h"
#include "analysis/loudness_hooks.h"
#include "core/settings_mirrors.h"
#include "mixer/mixer_fixture.h"
#include "mixer/output_engine.h"
#include "mixer/voice_pool.h"
#include "platform/audio_output_rtaudio.h"
#include "support/jack_output_device.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "transport/transport_status_row.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <sndfile.h>
#include <unistd.h>

namespace transport_loudness_jack_test {
namespace {

std::vector<float> readMono(const std::string& path) {
  // libsndfile wants the info struct zeroed before a file is opened for reading. A failed open or
  // a file that isn't mono yields an empty vector, which the caller's size check catches.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file || info.channels != 1) return {};
  std::vector<float> samples(static_cast<size_t>(info.frames));
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  return samples;
}

TEST(TransportLoudnessJack, IntegratedValueMatchesLibebur128OnTheRecording) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string wav = testenv::scratchFolder("transport_loudness") + "/sine.wav";
  // Three seconds at 48000 Hz make the 144000 samples checked below.
  testenv::commandOutput("sox -n -r 48000 -c 1 -b 24 '" + wav + "' synth 3 sine 1000 gain -12");
  auto tone = std::make_shared<std::vector<float>>(readMono(wav));
  ASSERT_EQ(tone->size(), 144000u);

  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  // The process id keeps the JACK client names of parallel test runs apart.
  const std::string recorderName = "talven-lufs-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 16);
  ASSERT_TRUE(recorder.ok());

  auto live = std::make_unique<TALVENVoiceMixer>();
  mixertest::addObject(*live, "tone", tone, 0.0f, 0.0f, 1.0f);
  live->updateAudibility();
  live->setLoudnessFeed(std::make_shared<LiveLoudnessFeed>());
  liveLUFSOn = true;
  // The meter is shared by the whole process, so it is reset before the engine starts; otherwise
  // earlier measurements could enter the integrated value.
  TALVENLoudness::shared().reset();
  TALVENOutputEngine engine(*live, TALVENVoicePool::shared(),
                            systemAudioBackends("talven-lufs-mix-" + std::to_string(getpid())));
  engine.stopWatching();
  // The recorder is already a JACK client at this point, so the engine can list it as an output
  // device. An id of 0 counts as not found.
  const uint32_t recorderId = jacktest::listedDeviceId(engine, recorderName);
  ASSERT_NE(recorderId, 0u);
  engine.setOutputDevice(recorderId);
  ASSERT_EQ(engine.startEngine(), "");
  ASSERT_TRUE(jacktest::waitForSilentBlocks(*live));
  // Playback starts from the recorder's callback, after silent blocks have been seen, so that the
  // tone's beginning is not lost.
  const auto recorded = recorder.record(tone->size(), [&] { live->isPlaying = true; });
  live->isPlaying = false;
  // The engine is stopped before the recording is checked, so a failed ASSERT doesn't leave it
  // running.
  engine.stopEngine();
  ASSERT_TRUE(recorded);

  // What the mixer's time driver publishes, shown by the group.
  liveIntegratedLUFS.store(TALVENLoudness::shared().integratedLUFS());
  TransportLoudnessGroup group(nullptr);
  group.refresh();
  const double shown = testenv::numberIn(group.integrated()->text().toStdString());
  // The reference gets the meter's own channel weights, so both sum the channels alike.
  const std::vector<float> weights(TALVENLoudness::weights.begin(), TALVENLoudness::weights.end());
  const double oracle = testsignals::ebur128Measure(*recorded, 48000.0, weights).integrated;
  EXPECT_GT(oracle, -40.0);  // the recording holds the tone
  EXPECT_NEAR(shown, oracle, 0.1);

  // These values outlive the test. -70 is the level that the status rules show as a dash, so later
  // tests start without a reading.
  TALVENLoudness::shared().reset();
  liveIntegratedLUFS = -70.0f;
}

}  // namespace

}  // namespace transport_loudness_jack_test
