// A streamable package that the studio exports from a project with a track
// following a path and a track moving by a pattern, played in the play tab on
// the JACK test server, moves as the studio's own playback of the project
// moved: each tone's share of every speaker's energy over time, in the two
// recordings of an independent JACK client, judged by NumPy; and the log of
// the play holds no error line.
#include "core/localized_text.h"
#include "core/player_state.h"
#include "core/play_queue.h"
#include "core/prefs.h"
#include "core/slots.h"
#include "engine/speaker_rig.h"
#include "mainwindow/tab_bar.h"
#include "player/player_tab_view.h"
#include "player/player_transport_bar.h"
#include "player/player_transport_groups.h"
#include "program_fixture.h"
#include "project/live_paths.h"
#include "support/jack_recorder.h"
#include "support/jack_recording.h"
#include "support/jack_test_server.h"
#include "support/log_capture.h"

#include <QToolButton>

#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace player_motion_jack_test {

namespace {

constexpr int kSpeakers = 4;
constexpr double kSeconds = 6.0;

std::string folder() { return testenv::scratchFolder("player_motion"); }

JackRecorder::Planes record(JackRecorder& recorder, double seconds, const std::function<void()>& begin) {
  std::optional<JackRecorder::Planes> planes = testenv::recordWhileRunning(recorder, seconds, begin);
  EXPECT_TRUE(planes) << "the recording did not arrive";
  return planes.value_or(JackRecorder::Planes(kSpeakers));
}

std::string saved(const JackRecorder::Planes& planes, const std::string& name) {
  const std::string path = folder() + "/" + name + ".f32";
  testenv::writePlanes(planes, path);
  return path;
}

}  // namespace

TEST(PlayerMotionJack, AStreamablePackagePlaysWithTheMotionTheStudioPlayed) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string recorderName = "talven-motion-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, kSpeakers);
  ASSERT_TRUE(recorder.ok());
  recorder.freewheel = false;  // the package streams from disk at its own pace
  RunningStudio program;
  TALVENPrefs::shared().setOutputDevice(QString::fromStdString(recorderName));
  // Four speakers round the listener, so that a moving object moves between channels.
  SpeakerRig& rig = SpeakerRig::shared();
  rig.setOutputMode(QStringLiteral("rig"));
  rig.setSpeakers({{"L", 1, -1, 0, 1}, {"R", 2, 1, 0, 1}, {"Ls", 3, -1, 0, -1}, {"Rs", 4, 1, 0, -1}});
  rig.apply();

  // A tone that a path sweeps from left to right in front, and one that a
  // circle takes round the listener.
  EditProject& edit = program.edit();
  edit.importAudioFile(RunningStudio::toneFile("motion_path", kSeconds, 440));
  edit.importAudioFile(RunningStudio::toneFile("motion_circle", kSeconds, 660));
  EditTracks tracks = edit.tracks();
  ASSERT_EQ(tracks.size(), 2u);
  tracks[0].motionBy = "path";
  tracks[0].patternOn = true;
  TALVENPath sweep;
  sweep.name = "sweep";
  sweep.nodes.resize(2);
  sweep.nodes[0].x = -2;
  sweep.nodes[0].z = 1;
  sweep.nodes[0].travel = 5;
  sweep.nodes[1].x = 2;
  sweep.nodes[1].z = 1;
  edit.context().livePaths->setPath(tracks[0].id, sweep);
  tracks[1].motionBy = "pattern";
  tracks[1].patternOn = true;
  tracks[1].patternID = "circle";
  tracks[1].patternBeats = 16;  // one turn in 8 s at the stage's 120 beats a minute
  tracks[1].patternParams.radius = 2;
  edit.setTracks(tracks);

  // The studio plays the project, in its create tab.
  auto* tabs = program.mainWindow().findChild<StudioTabBar*>();
  ASSERT_TRUE(tabs);
  QTest::mouseClick(tabs->tabButton(TALVENMainTab::create), Qt::LeftButton);
  ASSERT_EQ(currentTab.load(), TALVENMainTab::create);
  QAction* play = program.menuItem("tr_play_menu");
  ASSERT_TRUE(play);
  const JackRecorder::Planes studio = record(recorder, kSeconds - 0.5, [&] { play->trigger(); });
  program.menuItem("tr_stop_menu")->trigger();

  // Its streamable package, exported by the program's writer.
  const QString package = QString::fromStdString(folder() + "/moving.tlvd");
  ASSERT_TRUE(program.exportStreamable(package));

  // The play tab plays it.
  talvenQueueClear();
  onOpenInPlayer({package});
  ASSERT_TRUE(testenv::processEventsUntil([&] { return playQueue == QStringList{package}; }, 10000));
  auto* tab = program.mainWindow().findChild<PlayerTabView*>();
  ASSERT_TRUE(tab);
  LogCapture log;
  const JackRecorder::Planes played = record(recorder, kSeconds - 0.5, [&] {
    QTest::mouseClick(tab->transportBar()->buttons()->playButton(), Qt::LeftButton);
  });
  log.finish();
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;

  std::string output;
  ASSERT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/studio/player_motion_oracle.py"),
                                   saved(studio, "studio") + " " + saved(played, "played") + " " +
                                       std::to_string(kSpeakers) + " 440,660 0.6 5.0",
                                   &output),
            0)
      << output;
  std::istringstream words(output);
  std::map<std::string, double> worst;
  std::map<double, std::pair<double, double>> swing;
  for (std::string key; words >> key;) {
    if (key == "worst" || key == "shift") {
      words >> worst[key];
    } else {
      double tone = 0;
      words >> tone >> swing[tone].first >> swing[tone].second;
    }
  }
  // Both tones move in the studio, and the package moves them the same way.
  EXPECT_GT(swing[440].first, 0.4) << output;
  EXPECT_GT(swing[660].first, 0.4) << output;
  EXPECT_LT(worst["worst"], 0.1) << output;
  EXPECT_LE(std::abs(worst["shift"]), 0.3) << output;
  talvenQueueClear();
}

}  // namespace player_motion_jack_test
