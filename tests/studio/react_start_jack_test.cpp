// A timed "start" step in the running program, playing into the JACK test
// server beside a track that plays on: its reactor pad pulsed twice 4 s apart.
// The first start plays its 2 s and fades out, and the recording holds the
// other track's 1 kHz alone; the second plays again, its volume above 0 in the
// engine and its 440 Hz tone beside the 1 kHz in a real-time JACK recording
// (levels of each tone by NumPy).
#include "core/player_state.h"
#include "mainwindow/side_pane.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "program_fixture.h"
#include "react/react_pad.h"
#include "react/reactor_space.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/numpy_levels.h"

#include <QTest>

#include <atomic>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace react_start_jack_test {

namespace {

double playedTime() { return transportTime.load(std::memory_order_relaxed); }

bool playedPast(double time_s) {
  return testenv::processEventsUntil([&] { return playedTime() > time_s; }, 20000);
}

// The level in dB of each tone in the recorded left channel, by NumPy: the
// Hann-windowed spectrum kept 20 Hz around the tone, back in time, its RMS.
std::vector<double> toneLevelsDB(const std::vector<float>& left, const std::vector<int>& tones) {
  const std::string raw = testenv::scratchFolder("react_start") + "/left.f32";
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(left.data()), std::streamsize(left.size() * sizeof(float)));
  std::string hz;
  for (const int tone : tones) hz += std::to_string(tone) + ",";
  std::string out;
  testenv::runPython("import numpy as np\n"
                     "x = np.fromfile('" + raw + "', dtype='<f4').astype(np.float64)\n"
                     "X = np.fft.rfft(x * np.hanning(len(x)))\n"
                     "f = np.fft.rfftfreq(len(x), 1 / 48000.0)\n"
                     "for hz in [" + hz + "]:\n"
                     "    y = np.fft.irfft(np.where(np.abs(f - hz) <= 20, X, 0), len(x))\n"
                     "    print(10 * np.log10(np.mean(y * y) + 1e-30))\n",
                     &out);
  std::vector<double> levels;
  std::istringstream words(out);
  for (std::string word; words >> word;) levels.push_back(testenv::numberIn(word));
  return levels;
}

// Half a second recorded in real time while this thread runs the program.
std::optional<JackRecorder::Planes> recordWhilePlaying(JackRecorder& recorder, int64_t frames) {
  std::atomic<bool> done{false};
  std::optional<JackRecorder::Planes> recorded;
  std::thread recording([&] {
    recorded = recorder.record(frames);
    done = true;
  });
  testenv::processEventsUntil([&] { return done.load(); }, 10000);
  recording.join();
  return recorded;
}

TEST(ReactStartJack, ATimedStartStepPlaysAgainWhenItsPadPulsesAgain) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string recorderName = "talven-react-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 2);
  ASSERT_TRUE(recorder.ok());
  // The pads' pulses and the step's fade-out run on the clock, so does the recording.
  recorder.freewheel = false;
  recorder.safetyLimit = std::chrono::seconds(5);

  RunningStudio program;
  TALVENPrefs::shared().setOutputDevice(QString::fromStdString(recorderName));
  EditProject& edit = program.edit();
  edit.importAudioFile(RunningStudio::toneFile("pad", 12.0, 440));
  edit.importAudioFile(RunningStudio::toneFile("keys", 12.0, 1000));
  ASSERT_EQ(edit.tracks().size(), 2u);
  const std::string id = edit.tracks()[0].id;
  ActionStep start;
  start.cmd = "start";
  start.dur = 2000;
  start.fadeIn = 10;
  start.fadeOut = 500;
  edit.rewriteTrack(id, [&](EditTrack& t) {
    t.reactive = true;
    t.patternOn = true;
    t.actions["sensor.tap"] = {{start}};
  });
  auto* content = program.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(content);
  auto* tabs = program.mainWindow().findChild<StudioTabBar*>();
  ASSERT_TRUE(tabs);
  QTest::mouseClick(tabs->tabButton(TALVENMainTab::create), Qt::LeftButton);
  ASSERT_EQ(content->state().tab(), TALVENMainTab::create);
  QTest::mouseClick(content->sidePane().modeButton(QStringLiteral("reactor")), Qt::LeftButton);
  auto* space = content->sidePane().panelWidget()->findChild<TALVENReactorSpace*>();
  ASSERT_TRUE(space);
  ASSERT_TRUE(space->pad("sensor.tap"));

  program.menuItem("tr_play_menu")->trigger();
  ASSERT_TRUE(playedPast(0.2));
  const double first = playedTime();
  QTest::mouseClick(space->pad("sensor.tap"), Qt::LeftButton);
  // Its 2 s are over: faded out from 1.5 s to 2 s, in the engine and in what is heard.
  ASSERT_TRUE(playedPast(first + 2.1));
  EXPECT_EQ(trackVolumes[id], 0.0f);
  const auto fadedOut = recordWhilePlaying(recorder, 24000);
  ASSERT_TRUE(fadedOut) << "the other track stayed silent";
  const std::vector<double> afterFade = toneLevelsDB((*fadedOut)[0], {440, 1000});
  ASSERT_EQ(afterFade.size(), 2u);
  EXPECT_GT(afterFade[1], -60.0) << "the other track went silent with it";
  // A loaded machine's gaps click broadband into the tone's band: 40 dB, not
  // the fade's whole depth.
  EXPECT_LT(afterFade[0], afterFade[1] - 40.0) << "the faded-out start is still heard";

  ASSERT_TRUE(playedPast(first + 4.0));
  QTest::mouseClick(space->pad("sensor.tap"), Qt::LeftButton);
  ASSERT_TRUE(playedPast(first + 4.3));
  EXPECT_GT(trackVolumes[id], 0.0f);
  const auto again = recordWhilePlaying(recorder, 24000);
  ASSERT_TRUE(again) << "the second start stayed silent";
  const std::vector<double> levels = testenv::numpyChannelLevelsDBFS(*again);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_GT(levels[0], -60.0);
  const std::vector<double> tones = toneLevelsDB((*again)[0], {440, 1000});
  ASSERT_EQ(tones.size(), 2u);
  // Back beside the other track (the binaural fold colours the two tones apart
  // by a few dB), where it lay more than 40 dB below while faded out.
  EXPECT_GT(tones[0], tones[1] - 20.0);
}

}  // namespace

}  // namespace react_start_jack_test
