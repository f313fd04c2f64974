// A timed "start" step in the running program, playing into the JACK test
// server: its reactor pad pulsed twice 4 s apart. The first start plays its
// 2 s and fades out; the second plays again, its volume above 0 in the engine
// and its 440 Hz tone in a real-time JACK recording (level and frequency by
// NumPy).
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
#include <thread>
#include <unistd.h>

namespace react_start_jack_test {

namespace {

double playedTime() { return transportTime.load(std::memory_order_relaxed); }

bool playedPast(double time_s) {
  return testenv::processEventsUntil([&] { return playedTime() > time_s; }, 20000);
}

// The strongest frequency of the recorded left channel, by NumPy's FFT.
double loudestHz(const std::vector<float>& left) {
  const std::string raw = testenv::scratchFolder("react_start") + "/left.f32";
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(left.data()), std::streamsize(left.size() * sizeof(float)));
  std::string out;
  testenv::runPython("import numpy as np\n"
                     "x = np.fromfile('" + raw + "', dtype='<f4').astype(np.float64)\n"
                     "s = np.abs(np.fft.rfft(x * np.hanning(len(x))))\n"
                     "print(np.argmax(s) * 48000.0 / len(x))\n",
                     &out);
  return testenv::numberIn(out);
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
  ASSERT_EQ(edit.tracks().size(), 1u);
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
  // Its 2 s are over: faded out from 1.5 s to 2 s.
  ASSERT_TRUE(playedPast(first + 2.1));
  EXPECT_EQ(trackVolumes[id], 0.0f);

  ASSERT_TRUE(playedPast(first + 4.0));
  QTest::mouseClick(space->pad("sensor.tap"), Qt::LeftButton);
  ASSERT_TRUE(playedPast(first + 4.3));
  EXPECT_GT(trackVolumes[id], 0.0f);
  // A second of the second start, recorded while this thread runs the program.
  std::atomic<bool> done{false};
  std::optional<JackRecorder::Planes> recorded;
  std::thread recording([&] {
    recorded = recorder.record(48000);
    done = true;
  });
  testenv::processEventsUntil([&] { return done.load(); }, 10000);
  recording.join();
  ASSERT_TRUE(recorded) << "the second start stayed silent";
  const std::vector<double> levels = testenv::numpyChannelLevelsDBFS(*recorded);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_GT(levels[0], -60.0);
  EXPECT_NEAR(loudestHz((*recorded)[0]), 440.0, 2.0);
}

}  // namespace

}  // namespace react_start_jack_test
