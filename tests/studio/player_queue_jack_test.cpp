// The play tab of the running studio on the JACK test server, through a whole
// evening: a queue of every kind of item goes on to its end and round again
// (and a streamable package starts again under repeat "one"), two plain files
// cross without a gap, files that cannot be played show why in their rows and
// are passed over, and the media player's ports keep the connections made to
// them from item to item. An independent JACK client records; NumPy judges
// the recording, jack_lsp the connections.
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/play_queue.h"
#include "core/prefs.h"
#include "core/slots.h"
#include "player/player_av_engine.h"
#include "player/player_tab_view.h"
#include "player/player_transport_bar.h"
#include "player/player_transport_groups.h"
#include "player/track_rows_view.h"
#include "program_fixture.h"
#include "support/jack_recorder.h"
#include "support/jack_recording.h"
#include "support/jack_test_server.h"

#include <QMenu>
#include <QToolButton>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace player_queue_jack_test {

namespace {

constexpr int kChannels = 16;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// An item of the oracle: its tone, and its first and last second.
struct Heard {
  double hz, from_s, to_s;
};

class PlayerQueueJack : public ::testing::Test {
 protected:
  void SetUp() override {
    jack_ = testenv::JackTestServer::acquire();
    ASSERT_TRUE(jack_) << "no JACK test server (run through scripts/test.sh)";
    recorder_ = std::make_unique<JackRecorder>(recorderName_, kChannels);
    ASSERT_TRUE(recorder_->ok());
    // The player reads its files at its own pace: recorded in real time.
    recorder_->freewheel = false;
    recorder_->safetyLimit = std::chrono::seconds(120);
    program_ = std::make_unique<RunningStudio>();
    TALVENPrefs::shared().setOutputDevice(QString::fromStdString(recorderName_));
    tab_ = program_->mainWindow().findChild<PlayerTabView*>();
    ASSERT_TRUE(tab_);
    talvenQueueClear();
    // The media player's left output goes to the recorder too, joined the
    // moment it exists, as a user joins it in a patchbay. (Its tones sound on
    // both sides; a second connection made while it plays would cost the
    // recorder a block as the server reorders.)
    QObject::connect(&PlayerAVEngine::shared(), &PlayerAVEngine::itemChanged, tab_, [this] { joinMediaPlayer(); });
  }
  void TearDown() override {
    PlayerAVEngine::shared().stop();
    talvenQueueClear();
  }

  static std::string folder() { return testenv::scratchFolder("player_queue"); }
  static QString tone(const std::string& name, double seconds, int hz) {
    return RunningStudio::toneFile("player_queue_" + name, seconds, hz);
  }
  // A file FFmpeg makes from lavfi sources, under the name given.
  static QString made(const std::string& name, const std::string& inputs) {
    const std::string path = folder() + "/" + name;
    testenv::commandOutput("ffmpeg -v error -y " + inputs + " " + quoted(path));
    return QString::fromStdString(path);
  }
  // A project package of one tone, saved by the program's project.
  QString package(const std::string& name, int hz) {
    EditProject& edit = program_->edit();
    edit.clearSession(false);
    edit.importAudioFile(tone(name, 2.0, hz));
    const QString path = QString::fromStdString(folder() + "/" + name + ".tlv");
    EXPECT_TRUE(edit.savePackage(path));
    return path;
  }
  // A streamable package of one tone, exported by the program's own writer.
  QString streamable(const std::string& name, int hz) {
    EditProject& edit = program_->edit();
    edit.clearSession(false);
    edit.importAudioFile(tone(name, 2.0, hz));
    const QString path = QString::fromStdString(folder() + "/" + name + ".tlvd");
    EXPECT_TRUE(program_->exportStreamable(path)) << name;
    return path;
  }

  // The files the program is asked to play, in the play tab's queue.
  void queue(const QStringList& files) {
    onOpenInPlayer(files);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return playQueue == files; }, 10000));
  }
  PlayerTabModel& model() { return tab_->model(); }
  PlayerTransportButtons& buttons() { return *tab_->transportBar()->buttons(); }
  PlayerOptionsGroup& options() { return *tab_->transportBar()->options(); }
  void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  void chooseCrossfade(int seconds) {
    const QString text = QStringLiteral("%1 s").arg(seconds);
    for (QAction* action : options().crossfadeMenu()->menu()->actions())
      if (action->text() == text) action->trigger();
    ASSERT_EQ(model().crossfadeSec(), seconds);
  }

  // The media player's JACK ports, "client:port".
  static std::vector<std::string> mediaPlayerPorts() {
    std::vector<std::string> ports;
    std::istringstream lines(testenv::commandOutput(testenv::jackTool("jack_lsp")));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("TALVEN Player", 0) == 0 && line.find(":out_") != std::string::npos) ports.push_back(line);
    return ports;
  }
  // At every item the left output is looked at: a client that a server on a
  // busy machine dropped comes back without the connection, as it would for a
  // user. The recorder's own client looks and joins, in a moment: this runs on
  // the program's main thread, which a command-line tool started at each item
  // held up by seconds on a machine as busy as a whole suite's run.
  void joinMediaPlayer() {
    const AudioOutput* output = PlayerAVEngine::shared().output();
    if (!output || output->isOnNullDevice()) return;
    const std::vector<std::string> left = recorder_->outputsMatching("^TALVEN Player[^:]*:out_1$");
    if (left.empty()) return;
    EXPECT_TRUE(recorder_->hear(left[0], 0)) << left[0];
    joined_ = true;
  }
  // The ports each port is connected to, as jack_lsp -c names them: the port,
  // and under it, indented, its connections.
  static std::set<std::string> connectionsOf(const std::string& port) {
    std::map<std::string, std::set<std::string>> connected;
    std::istringstream lines(testenv::commandOutput(testenv::jackTool("jack_lsp -c")));
    std::string at;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("   ", 0) == 0) connected[at].insert(line.substr(3));
      else at = line;
    }
    return connected[port];
  }

  JackRecorder::Planes record(double seconds, const std::function<void()>& begin,
                              const std::function<void()>& watch = {}) {
    std::optional<JackRecorder::Planes> planes = testenv::recordWhileRunning(*recorder_, seconds, begin, watch);
    EXPECT_TRUE(planes) << "the recording did not arrive";
    return planes.value_or(JackRecorder::Planes(kChannels));
  }
  // The oracle's lines for the recording.
  static std::string judge(const JackRecorder::Planes& planes, const std::string& mode, const std::string& tones) {
    const std::string path = folder() + "/recorded.f32";
    testenv::writePlanes(planes, path);
    std::string output;
    EXPECT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/studio/player_queue_oracle.py"),
                                     path + " " + std::to_string(planes.size()) + " " + mode + " " + tones, &output),
              0)
        << output;
    return output;
  }
  static std::vector<Heard> items(const JackRecorder::Planes& planes, const std::string& tones) {
    std::vector<Heard> heard;
    std::istringstream lines(judge(planes, "items", tones));
    for (Heard h{}; lines >> h.hz >> h.from_s >> h.to_s;) heard.push_back(h);
    return heard;
  }
  static std::vector<double> tonesOf(const std::vector<Heard>& heard) {
    std::vector<double> tones;
    for (const Heard& h : heard) tones.push_back(h.hz);
    return tones;
  }

  std::unique_ptr<testenv::JackTestServer> jack_;
  const std::string recorderName_ = "talven-queue-rec-" + std::to_string(getpid());
  std::unique_ptr<JackRecorder> recorder_;
  std::unique_ptr<RunningStudio> program_;
  PlayerTabView* tab_ = nullptr;
  bool joined_ = false;
};

}  // namespace

// A streamable package, a movie, a WAV, a project package, a streamable
// package and an MP3, each its own tone, under repeat "all": every item starts
// in its turn and the queue comes round to the first once; repeat "one"
// chosen then starts that streamable package again at its end.
TEST_F(PlayerQueueJack, AQueueOfEveryKindGoesOnAndComesRound) {
  const QStringList files = {
      streamable("first", 220),
      made("film.mp4", "-f lavfi -i testsrc=d=2:s=64x48:r=25 -f lavfi -i sine=f=330:d=2:sample_rate=48000 "
                       "-c:v mpeg4 -c:a aac -shortest"),
      tone("plain", 2.0, 440),
      package("project", 550),
      streamable("second", 660),
      made("song.mp3", "-f lavfi -i sine=f=770:d=2:sample_rate=48000 -c:a libmp3lame"),
  };
  program_->edit().clearSession(false);
  queue(files);
  chooseCrossfade(2);
  click(options().repeatButton());
  ASSERT_EQ(model().repeatMode(), "all");

  int wraps = 0;
  int64_t last = -1;
  // Eight turns last about 14 s; on a machine as busy as a whole suite's run an
  // item has taken 8 s to start, so the recording leaves room for that.
  const JackRecorder::Planes planes = record(
      45.0, [&] { click(buttons().playButton()); },
      [&] {
        const int64_t now = model().activeIndex();
        if (now == 0 && last == files.size() - 1 && ++wraps == 1) {
          click(options().repeatButton());  // all → one
          EXPECT_EQ(model().repeatMode(), "one");
        }
        last = now;
      });
  EXPECT_EQ(wraps, 1);
  // From then on the first item starts again and again; its first two turns count.
  const std::string judged = judge(planes, "items", "220,330,440,550,660,770");
  std::vector<double> heard = tonesOf(items(planes, "220,330,440,550,660,770"));
  ASSERT_GE(heard.size(), 8u) << judged;
  heard.resize(8);
  EXPECT_EQ(heard, (std::vector<double>{220, 330, 440, 550, 660, 770, 220, 220})) << judged;
}

// Two plain files at a crossfade of 2 s: the second rises while the first
// falls, for the crossfade's length, and no moment between them is silent.
TEST_F(PlayerQueueJack, TwoPlainFilesCrossOverTheCrossfadeWithoutAGap) {
  queue({tone("cross_a", 4.0, 440), tone("cross_b", 4.0, 880)});
  chooseCrossfade(2);
  const JackRecorder::Planes planes = record(7.0, [&] { click(buttons().playButton()); });
  std::istringstream lines(judge(planes, "cross", "440,880"));
  std::map<std::string, double> found;
  for (std::string key; lines >> key;) lines >> found[key];
  EXPECT_NEAR(found["overlap"], 2.0, 0.05);
  EXPECT_GT(found["floor"], -60.0);
}

// A missing file and a broken one between two good files: both rows say why
// they were passed over, and the second good file plays after the first.
TEST_F(PlayerQueueJack, FilesThatCannotBePlayedShowWhyAndArePassedOver) {
  const QString missing = QString::fromStdString(folder() + "/gone.wav");
  QFile::remove(missing);
  const QString broken = QString::fromStdString(folder() + "/broken.mp3");
  std::ofstream(broken.toStdString()) << "these bytes are no sound at all";
  queue({tone("good_a", 2.0, 440), missing, broken, tone("good_b", 2.0, 660)});
  chooseCrossfade(2);
  const JackRecorder::Planes planes = record(6.0, [&] { click(buttons().playButton()); });
  EXPECT_EQ(tonesOf(items(planes, "440,660")), (std::vector<double>{440, 660}));
  auto* rows = tab_->findChild<TrackRowsView*>();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->shownRow(0).error, "");
  EXPECT_EQ(rows->shownRow(1).error, talvenLocalized("player_item_missing"));
  EXPECT_EQ(rows->shownRow(2).error, talvenLocalized("player_open_failed"));
  EXPECT_EQ(rows->shownRow(3).error, "");
}

// A connection made to the media player's outputs is still there after three
// changes of item: the player's JACK client and ports stay for its whole life.
TEST_F(PlayerQueueJack, ConnectionsToTheMediaPlayerOutliveItemChanges) {
  // Long enough that no item crosses into the next before it is changed.
  queue({tone("keep_a", 6.0, 440), tone("keep_b", 6.0, 550), tone("keep_c", 6.0, 660), tone("keep_d", 6.0, 770)});
  chooseCrossfade(2);
  click(buttons().playButton());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return joined_; }, 10000));
  // From here on the connections are the test's alone: nothing joins them again.
  QObject::disconnect(&PlayerAVEngine::shared(), &PlayerAVEngine::itemChanged, tab_, nullptr);
  const std::vector<std::string> ports = mediaPlayerPorts();
  ASSERT_EQ(ports.size(), 2u);
  ASSERT_EQ(testenv::run(testenv::jackTool("jack_connect " + quoted(ports[1]) + " " + quoted(recorderName_ + ":in_2"))),
            0);
  for (int change = 1; change <= 3; ++change) {
    click(buttons().nextButton());
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model().activeIndex() == change; }, 10000));
    testenv::processEventsUntil([] { return false; }, 300);
  }
  EXPECT_EQ(mediaPlayerPorts(), ports);
  for (size_t c = 0; c < ports.size(); ++c)
    EXPECT_TRUE(connectionsOf(ports[c]).contains(recorderName_ + ":in_" + std::to_string(c + 1))) << ports[c];
}

}  // namespace player_queue_jack_test
