// The path editor's action bar driven by clicks: which buttons a path and a
// selected track allow, the live preview, the bake into the track's lanes,
// saving into the library (also when the write fails), the sampling limit,
// and the ADM export through a recording writer with the status it shows.
#include "app/lang.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/scripted_dialogs.h"
#include "motion/move_target.h"
#include "motion/path_editor_action_bar.h"
#include "motion/live_path_bake.h"
#include "motion/path_editor_actions.h"
#include "motion/path_editor_library_actions.h"
#include "motion/path_editor_view.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "project/path_adm.h"
#include "project/path_library.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

namespace path_editor_actions_test {
namespace {

// Runs the action bar inside a real editor view, over a detached project with one selected track.
// A test loads a path into the model, clicks a button, and reads the result from the model's
// status, the track's lanes, the live paths, the library folder or the recording writer. File
// panels are answered from script, so an answer must be stored before the click that asks for it.
// The ADM export runs as a job, which is why tests wait for its status or its write count before
// they look further. The writer hook and the dialogs are global and are taken back in the
// destructor.
class PathEditorActionsTest : public ::testing::Test {
 protected:
  PathEditorActionsTest() {
    // Saved paths lie in a real folder that outlasts a test, so each test starts by emptying it.
    QDir(pathsFolder()).removeRecursively();
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    EditTrack voice;
    voice.id = "A";
    voice.name = "Voice";
    // An offset other than 0 lets the bake test tell project time from path time: its keys must
    // start at 4, not at 0.
    voice.startOffset = 4;
    edit.setTracks({voice});
    edit.setSelectedID("A");
    view->resize(980, 680);
    view->show();
  }
  ~PathEditorActionsTest() override {
    // The hook's lambda holds this and the dialogs were built on script. A destructor's body runs
    // before the members are destroyed, so both are let go while what they point to still exists.
    writeADMBWFHook.clear();
    setTalvenDialogs(nullptr);
  }

  PathEditorModel& model() { return view->model(); }
  PathActionBar& bar() { return *view->actionBar(); }
  static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
  // A path named Orbit of n nodes along x with these hold and travel times.
  void load(int n, double hold, double travel, bool loop = false, const char* unit = "sec") {
    TALVENPath path;
    path.name = "Orbit";
    path.loop = loop;
    for (int i = 0; i < n; ++i) {
      TALVENPathNode node;
      node.x = float(i);
      node.hold = hold;
      node.travel = travel;
      node.unit = unit;
      path.nodes.push_back(node);
    }
    model().replacePath(path, QString(), true);
  }
  // A writer that records how many trajectory keys each scene's object had.
  void recordWrites() {
    writeADMBWFHook.fill([this](const TALVENNeutralScene& scene, const std::string& destination, bool) {
      // Element 1 is the one whose trajectory is counted; at() throws if the scene has fewer than
      // two elements.
      keysWritten = scene.elements.at(1).trajectory.size();
      destinationWritten = destination;
      // Counted last, so that a test which has seen the new count also finds the key count and the
      // destination of that write.
      ++writes;
      return true;
    });
    view->actionBar()->hide();  // the button reads the writer again when it is shown
    view->actionBar()->show();
  }
  // Chooses by keyboard: Home goes to the first rate, then one Down for each step. Index 2 is
  // Home, Down, Down.
  void pickRate(int index) {
    QComboBox* picker = bar().ratePicker();
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(picker, Qt::Key_Down);
  }
  // Returns at once if a status is already showing, so a caller that expects a new one has to
  // clear the old one first.
  QString waitForStatus() {
    EXPECT_TRUE(testenv::processEventsUntil([this] { return !model().status().isEmpty(); }));
    return model().status();
  }

  ScriptedDialogs::Script script;
  EditProject edit{makeDetachedEditContext()};
  TALVENLivePaths livePaths;
  TALVENMoveTarget target;
  // Declared after the project, live paths and target its model refers to, so it is destroyed
  // before them. As a pointer it can also be reset in the middle of a test, which stands for
  // closing the window.
  std::unique_ptr<PathEditorView> view =
      std::make_unique<PathEditorView>(
        std::make_unique<PathEditorModel>(edit, livePaths, target, [](const QString&) {}));
  // Atomic because the writer runs on the export's job while the test's thread reads the counts.
  std::atomic<size_t> keysWritten{0};
  std::atomic<int> writes{0};
  std::string destinationWritten;
};

TEST_F(PathEditorActionsTest, ButtonsNeedTwoNodesAndLiveAndBakeATrack) {
  recordWrites();
  const struct {
    int nodes;
    bool track;
    // One node is no movement, so all four buttons are off. With two nodes saving and the ADM
    // export work without a track, while live and bake also need one to act on.
    bool save, live, bake, adm;
  } cases[] = {
      {1, true, false, false, false, false},
      {2, true, true, true, true, true},
      {2, false, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nodes << " nodes, track " << c.track);
    edit.setSelectedID(c.track ? std::optional<std::string>("A") : std::nullopt);
    load(c.nodes, 0, 1);
    EXPECT_TRUE(bar().addButton()->isEnabled());
    EXPECT_EQ(bar().saveButton()->isEnabled(), c.save);
    EXPECT_EQ(bar().liveButton()->isEnabled(), c.live);
    EXPECT_EQ(bar().bakeButton()->isEnabled(), c.bake);
    EXPECT_EQ(bar().admButton()->isEnabled(), c.adm);
  }
  EXPECT_EQ(bar().admButton()->toolTip(), localized(QStringLiteral("padm_density_hint")));
  // With no writer installed the export must be off even though the loaded path would allow it,
  // and the tooltip has to give the reason.
  writeADMBWFHook.clear();
  bar().hide();
  bar().show();
  EXPECT_FALSE(bar().admButton()->isEnabled());
  EXPECT_EQ(bar().admButton()->toolTip(), localized(QStringLiteral("padm_unavailable")));
  // Adding to one node gives a second at its place.
  load(1, 0, 1);
  click(bar().addButton());
  ASSERT_EQ(model().path().nodes.size(), 2u);
  EXPECT_EQ(model().path().nodes[1].x, model().path().nodes[0].x);
}

TEST_F(PathEditorActionsTest, LiveFollowsEditsAndBakeWritesTheLanesAndEndsIt) {
  load(2, 0, 1);
  EXPECT_EQ(bar().statusText()->text(), localized(QStringLiteral("path_live_hint")));
  EXPECT_EQ(bar().statusRole(), QStringLiteral("textDim"));
  click(bar().liveButton());
  ASSERT_TRUE(model().liveOn());
  EXPECT_EQ(bar().liveButton()->text(), localized(QStringLiteral("path_unassign")));
  model().setNodeTravel(0, 1);
  model().setNodeX(1, 3);
  // The edit reaches the live copy without a further click, so the preview follows while the user
  // works.
  EXPECT_EQ(livePaths.map().at("A").nodes[1].x, 3);

  click(bar().bakeButton());
  EXPECT_FALSE(model().liveOn());
  EXPECT_EQ(livePaths.map().count("A"), 0u);
  EXPECT_EQ(bar().liveButton()->text(), localized(QStringLiteral("path_assign")));
  const EditTrack& track = edit.tracks()[0];
  for (const Lane* lane : {&track.laneX, &track.laneY, &track.laneZ}) {
    // The path lasts 1 s: it does not loop, so the last node's travel leads nowhere and is not
    // counted. Keys 0.1 s apart with both ends included make 11 in each lane, and 3 lanes give the
    // 33 shown in the status.
    ASSERT_EQ(lane->size(), 11u);
    EXPECT_DOUBLE_EQ(lane->front().time, 4.0);  // from the track's start offset
    EXPECT_DOUBLE_EQ(lane->back().time, 5.0);
  }
  EXPECT_FLOAT_EQ(track.laneX.back().value, 3);
  EXPECT_EQ(model().status(), talvenFormat(localized(QStringLiteral("path_baked")), {33}));
  EXPECT_TRUE(model().status().endsWith(QStringLiteral("33")));
  EXPECT_EQ(bar().statusRole(), QStringLiteral("ok"));
  EXPECT_TRUE(model().dirty());  // baking is not saving

  // A path without duration writes nothing and still stops the preview.
  load(2, 0, 0);
  click(bar().liveButton());
  click(bar().bakeButton());
  EXPECT_FALSE(model().liveOn());
  EXPECT_EQ(livePaths.map().count("A"), 0u);
  EXPECT_EQ(model().status(), talvenFormat(localized(QStringLiteral("path_baked")), {0}));
  // The 11 keys of the earlier bake are still there: a bake without samples does not empty the
  // lanes.
  EXPECT_EQ(edit.tracks()[0].laneX.size(), 11u);
}

TEST_F(PathEditorActionsTest, SavingReplacesTheFileAndClearsTheMark) {
  load(2, 0, 1);
  // The first round writes x = 5, the second x = 6 under the same name. One library entry and a 6
  // read back from disk show that the file was replaced and not joined by a second one.
  for (int i = 0; i < 2; ++i) {
    model().setNodeX(1, float(5 + i));
    click(bar().saveButton());
    EXPECT_FALSE(model().dirty());
    EXPECT_EQ(model().status(), localized(QStringLiteral("path_saved")) + QStringLiteral(": Orbit"));
    EXPECT_EQ(bar().statusRole(), QStringLiteral("ok"));
  }
  EXPECT_EQ(model().library(), QStringList{QStringLiteral("Orbit")});
  EXPECT_EQ(model().openName(), QStringLiteral("Orbit"));
  EXPECT_EQ(loadPath(QStringLiteral("Orbit"))->nodes[1].x, 6);
}

TEST_F(PathEditorActionsTest, AFailedSaveKeepsTheMarkAndSaysSo) {
  load(2, 0, 1);
  // This save gives the model an open name, so the checks below can show that a failed save does
  // not change it.
  click(bar().saveButton());
  // An edit after the save sets the unsaved mark, which the failed saves must then leave standing.
  model().setNodeX(1, 7);
  // The library folder's place holds a file: no write can succeed, not even as root.
  const QString folder = pathsFolder();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const struct {
    // The order counts. The first round fails because of the blocking file; the second removes
    // that file, so the empty name is the sole cause left.
    const char* name;
  } cases[] = {{"Orbit"}, {""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.name == 0) {
      ASSERT_TRUE(QFile::remove(folder));  // an empty name fails on a writable library too
      model().setName(QString());
    }
    click(bar().saveButton());
    EXPECT_TRUE(model().dirty());
    EXPECT_TRUE(view->unsavedMarker()->isVisible());
    EXPECT_EQ(model().openName(), QStringLiteral("Orbit"));
    // A failed write says why after the name.
    EXPECT_TRUE(model().status().startsWith(localized(QStringLiteral("path_save_failed")) + QStringLiteral(": ") + c.name))
        << model().status().toStdString();
    EXPECT_EQ(bar().statusRole(), QStringLiteral("warn"));
  }
  // An empty name would have turned into a file called just ".tlvpath".
  EXPECT_FALSE(QFile::exists(pathsFolder() + QStringLiteral("/.tlvpath")));
}

// A value no file can hold fails the save with its text: the library file
// stays loadable as it was and the path stays unsaved. A library file of far
// too many nodes is refused with a text that says why.
TEST_F(PathEditorActionsTest, UnwritableValuesAndOversizedFilesSaySo) {
  load(2, 0.5, 1);
  click(bar().saveButton());
  ASSERT_FALSE(model().dirty());
  // The library files are JSON, which has no number for infinity, so this value cannot be written.
  model().setNodeHold(1, std::numeric_limits<double>::infinity());
  click(bar().saveButton());
  EXPECT_TRUE(model().dirty());
  EXPECT_TRUE(view->unsavedMarker()->isVisible());
  EXPECT_EQ(model().status(), localized(QStringLiteral("path_save_failed")) + QStringLiteral(": Orbit — ") +
                                  talvenLocalized(QStringLiteral("path_value_unwritable")));
  EXPECT_EQ(bar().statusRole(), QStringLiteral("warn"));
  const std::optional<TALVENPath> kept = loadPath(QStringLiteral("Orbit"));
  ASSERT_TRUE(kept);
  // 0.5 is the value of the first save: the refused one has not touched the file on disk.
  EXPECT_EQ(kept->nodes.at(1).hold, 0.5);

  QByteArray nodes = "{}";
  // One node before the loop and 99,999 added in it make 100,000. As empty objects they take about
  // 300 kB, so the file itself stays small while its node count is far over the limit.
  for (int i = 1; i < 100'000; ++i) nodes += ",{}";
  QFile flood(pathsFolder() + QStringLiteral("/Flood.tlvpath"));
  ASSERT_TRUE(flood.open(QIODevice::WriteOnly));
  flood.write(R"({"tlvpath": 1, "nodes": [)" + nodes + "]}");
  flood.close();
  loadLibraryPath(model(), QStringLiteral("Flood"));
  EXPECT_EQ(model().status(), localized(QStringLiteral("path_load_failed")) + QStringLiteral(": Flood — ") +
                                  talvenFormat(talvenLocalized(QStringLiteral("path_too_large")),
                                               {qulonglong(TALVENPath::maxNodes)}));
  // The refused file has not replaced the path that was open.
  EXPECT_EQ(model().path().name, "Orbit");
}

TEST_F(PathEditorActionsTest, AdmExportWritesThePointsOfTheChosenRateOnAJob) {
  recordWrites();
  const QString chosen = QString::fromStdString(testenv::scratchFolder("path_editor_adm")) + QStringLiteral("/Mine.wav");
  const struct {
    const char* what;
    int rateIndex;
    bool loop;
    const char* unit;
    double bpm;
    size_t points;
  } cases[] = {
      {"10 Hz", 0, false, "sec", 120, 11}, {"24 Hz", 1, false, "sec", 120, 25}, {"30 Hz", 2, false, "sec", 120, 31},
      {"48 Hz", 3, false, "sec", 120, 49}, {"loop at 10 Hz", 0, true, "sec", 120, 21},
      {"beats at 120", 0, false, "beats", 120, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    edit.setStageBPM(c.bpm);
    // The unit is compared through std::string, since two char pointers would compare addresses
    // and not text. The beats case travels 2 beats where the others travel 1 s.
    load(2, 0, c.unit == std::string("beats") ? 2 : 1, c.loop, c.unit);
    pickRate(c.rateIndex);
    EXPECT_EQ(model().admHz(), kPathADMRates[c.rateIndex].hz);
    // waitForStatus() would otherwise return the previous round's message before this export is
    // done.
    model().setStatus(QString());
    script.fileAnswers = {chosen};
    click(bar().admButton());
    EXPECT_EQ(waitForStatus(), talvenFormat(localized(QStringLiteral("padm_done")),
                                                     {QStringLiteral("Mine.wav"), qlonglong(c.points),
                                                      kPathADMRates[c.rateIndex].hz}));
    EXPECT_EQ(keysWritten, c.points);
    EXPECT_EQ(destinationWritten, chosen.toStdString());
    EXPECT_EQ(bar().statusRole(), QStringLiteral("ok"));
  }
  ASSERT_FALSE(script.savePanelsShown.empty());
  EXPECT_EQ(script.savePanelsShown[0].proposedName, QStringLiteral("Orbit.wav"));
  EXPECT_TRUE(model().status().contains(QStringLiteral("Mine.wav")));

  // Cancelling changes nothing.
  const int before = writes;
  script.fileAnswers = {std::nullopt};
  click(bar().admButton());
  QCoreApplication::processEvents();
  EXPECT_EQ(writes, before);
  EXPECT_TRUE(model().status().contains(QStringLiteral("Mine.wav")));

  // A window closed while the job runs takes no result.
  script.fileAnswers = {chosen};
  click(bar().admButton());
  // Destroys the model together with the view. The writer's lambda refers to the fixture and not
  // to the view, so the write is still counted, and the count is what the test waits for because
  // model() can no longer be used.
  view.reset();
  EXPECT_TRUE(testenv::processEventsUntil([&] { return writes == before + 1; }));
  // Lets a late result from the job be delivered now, while the test would notice if it reached
  // for the closed window.
  QCoreApplication::processEvents();
}

TEST_F(PathEditorActionsTest, APathWithoutPointsIsLoggedAndNotWritten) {
  recordWrites();
  // No hold and no travel make a path of 0 s, although its two nodes are enough to enable the
  // button.
  load(2, 0, 0);
  LogCapture log;
  // An answer lies ready, so a cancelled panel cannot be the reason why nothing is written.
  script.fileAnswers = {QStringLiteral("/tmp/never.wav")};
  click(bar().admButton());
  QCoreApplication::processEvents();
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(model().status(), localized(QStringLiteral("padm_failed")));
  EXPECT_EQ(bar().statusRole(), QStringLiteral("warn"));
  const auto lines = talvenLogLines();
  // Level and text must be on the same line; an unrelated error elsewhere in the log does not
  // count.
  EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& line) {
    return line.find(talvenLogPrefix(TALVENLogLevel::error)) != std::string::npos &&
           line.find("ADM-Export: Pfad liefert keine Punkte") != std::string::npos;
  }));
}

TEST_F(PathEditorActionsTest, AThirtyHourPathIsRefusedBeforeAnythingIsSampled) {
  recordWrites();
  // The hold of one node alone is 108,000 s, or 1,080,000 samples at 10 Hz, which is already over
  // the limit checked at the end.
  load(2, 30 * 3600, 1);
  for (QPushButton* button : {bar().bakeButton(), bar().admButton()}) {
    // Cleared for each button, so the second one has to set the message itself.
    model().setStatus(QString());
    click(button);  // no panel is asked for: the script holds no answer
    EXPECT_EQ(model().status(), localized(QStringLiteral("path_too_long")));
    EXPECT_EQ(bar().statusRole(), QStringLiteral("warn"));
  }
  EXPECT_TRUE(script.savePanelsShown.empty());
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(edit.tracks()[0].laneX.empty());
  // At 10 Hz, 100,000 s make 1,000,000 samples and just fit, while one second more makes 1,000,010
  // and does not. An infinite duration must be refused too.
  EXPECT_TRUE(samplingFits(1e5, 10));
  EXPECT_FALSE(samplingFits(1e5 + 1, 10));
  EXPECT_FALSE(samplingFits(std::numeric_limits<double>::infinity(), 10));
}

}  // namespace

}  // namespace path_editor_actions_test
