// The studio's own output on a JACK server that runs at another rate than the
// mixer's 48 kHz: a project played from the Transport menu reaches a
// recording client on that server at the server's rate (NumPy hears it), never
// the silent null device.
#include "core/player_state.h"
#include "program_fixture.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/numpy_levels.h"

#include <algorithm>
#include <unistd.h>

namespace output_rate_jack_test {

namespace {

class StudioOutputRate : public ::testing::TestWithParam<int> {};

TEST_P(StudioOutputRate, AProjectPlaysOnAServerAtAnotherRate) {
  testenv::PrivateJackServer server(GetParam());
  ASSERT_TRUE(server.running()) << "jackd did not start at " << GetParam() << " Hz";
  const std::string recorderName = "talven-studio-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 16);
  ASSERT_TRUE(recorder.ok());

  RunningStudio program;
  TALVENPrefs::shared().setOutputDevice(QString::fromStdString(recorderName));
  program.edit().importAudioFile(RunningStudio::toneFile("tone", 6.0, 440));
  QAction* play = program.menuItem("tr_play_menu");
  ASSERT_TRUE(play);
  play->trigger();
  ASSERT_TRUE(testenv::processEventsUntil([] { return transportTime.load() > 0.2; }));
  const auto recorded = recorder.record(size_t(GetParam()));
  TALVENOutputEngine& output = TALVENOutputEngine::shared();
  ASSERT_TRUE(output.isRunning());
  EXPECT_FALSE(output.output().isOnNullDevice());
  EXPECT_EQ(output.output().deviceSampleRate(), uint32_t(GetParam()));
  ASSERT_TRUE(recorded);
  const std::vector<double> levels = testenv::numpyChannelLevelsDBFS(*recorded);
  ASSERT_EQ(levels.size(), 16u);
  EXPECT_GT(*std::max_element(levels.begin(), levels.end()), -60.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, StudioOutputRate, ::testing::Values(44100, 96000));

}  // namespace

}  // namespace output_rate_jack_test
