/*
 * Drives the real track sheet window with key presses and mouse clicks, then reads the result from
 * the project behind it. The fixture opens a sheet on five tracks; two further tests build their
 * own, one with 200 rows and one with an imported stereo file. Widgets are found by object name,
 * text or table cell, and the live paths and the rig are shared with the view so that a test can
 * change or inspect them. Keyboard input needs focus, so windows are shown and waited for before
 * anything is typed.
 */
#include "timeline/track_sheet_view.h"

#include "app/lang.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace track_sheet_view_test {
namespace {

// Members are destroyed in reverse order, so the view goes before the project and the context it
// was built on. The view gets the rig through a callback, which lets a test replace the speakers
// while the sheet is open.
struct SheetFixture : ::testing::Test {
  EditProjectContext context = makeDetachedEditContext();
  std::unique_ptr<EditProject> edit = std::make_unique<EditProject>(context);
  std::unique_ptr<TrackSheetView> view;
  std::vector<TALVENRigSpeaker> rig;

  void SetUp() override {
    EditTracks tracks;
    const char* names[] = {"Kick", "Snare", "Vox lead", "Pad", "Bass"};
    for (int i = 0; i < 5; ++i) {
      EditTrack t;
      t.id = "t" + std::to_string(i + 1);
      t.number = i + 1;
      t.name = names[i];
      // The last track is a stage and the others are objects, so both kinds of row are present.
      t.type = i == 4 ? "stage" : "spatial_object";
      tracks.push_back(t);
    }
    tracks[3].ballMuted = true;  // hidden before the sheet opened
    edit->setTracks(tracks);
    view = std::make_unique<TrackSheetView>(*edit, *context.livePaths, [this] { return rig; });
    view->resize(1180, 560);
    view->show();
    view->activateWindow();
    // Without an active window the key presses would not reach the focused field, so the setup
    // stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }

  // Counts in project order, which differs from the table row as soon as a search hides rows.
  const EditTrack& track(int i) const { return edit->tracks()[static_cast<size_t>(i)]; }
  QLineEdit* search() const { return view->findChild<QLineEdit*>(QStringLiteral("search")); }
  // Finds a box by its visible text, so callers pass the localized string. Returns null when no
  // box has it.
  QCheckBox* check(const QString& text) const {
    for (QCheckBox* box : view->findChildren<QCheckBox*>())
      if (box->text() == text) return box;
    return nullptr;
  }
  QTableView* table() const { return view->findChild<QTableView*>(); }
  // Takes the row as the table shows it now. The result is null when the cell holds no widget.
  QWidget* cell(int row, int column) const { return table()->indexWidget(table()->model()->index(row, column)); }
};

}  // namespace

TEST_F(SheetFixture, SearchWithBallFilterHidesTheOthersAndPutsBackOnlyItsOwn) {
  QCheckBox* balls = check(localized(QStringLiteral("ts_filter_balls")));
  ASSERT_TRUE(balls);
  EXPECT_FALSE(balls->isEnabled());  // nothing to filter while the search is empty
  QTest::keyClicks(search(), QStringLiteral("vox"));
  EXPECT_EQ(table()->model()->rowCount(), 1);
  ASSERT_TRUE(balls->isEnabled());
  // The click goes near the left edge, onto the box itself: the widget may be wider than its text,
  // and a click in the empty part would not toggle it.
  QTest::mouseClick(balls, Qt::LeftButton, {}, QPoint(4, balls->height() / 2));
  for (int i : {0, 1, 3, 4}) EXPECT_TRUE(track(i).ballMuted) << i;
  EXPECT_FALSE(track(2).ballMuted);

  // Escape empties the search, and that alone must lift the filter; the box is not clicked again.
  QTest::keyClick(search(), Qt::Key_Escape);
  EXPECT_TRUE(search()->text().isEmpty());
  EXPECT_EQ(table()->model()->rowCount(), 5);
  for (int i : {0, 1, 2, 4}) EXPECT_FALSE(track(i).ballMuted) << i;
  EXPECT_TRUE(track(3).ballMuted);  // hidden by the user, not by the filter
}

TEST_F(SheetFixture, AudioFilterOffUnmutesExactlyWhatItMutedAndClosingRestoresAll) {
  // Muted before the filter runs, so the filter must leave this mute alone when it is switched
  // off.
  edit->toggleTrackMute("t2");
  QCheckBox* audio = check(localized(QStringLiteral("ts_filter_audio")));
  QCheckBox* balls = check(localized(QStringLiteral("ts_filter_balls")));
  // Kick is the only name without an "a", so track 0 is the one track both filters act on.
  QTest::keyClicks(search(), QStringLiteral("a"));  // Snare, Vox lead, Pad, Bass
  QTest::mouseClick(audio, Qt::LeftButton, {}, QPoint(4, audio->height() / 2));
  QTest::mouseClick(balls, Qt::LeftButton, {}, QPoint(4, balls->height() / 2));
  EXPECT_TRUE(track(0).muted);
  EXPECT_TRUE(track(0).ballMuted);
  QTest::mouseClick(audio, Qt::LeftButton, {}, QPoint(4, audio->height() / 2));
  EXPECT_FALSE(track(0).muted);
  EXPECT_TRUE(track(1).muted);  // muted by the user
  // The two filters are undone separately: switching off audio leaves the ball hidden.
  EXPECT_TRUE(track(0).ballMuted);

  // Closing with the ball filter still on has to give the balls back, or they would stay hidden
  // with no sheet open to show why.
  view->close();
  EXPECT_FALSE(track(0).ballMuted);
  EXPECT_TRUE(track(3).ballMuted);
}

TEST_F(SheetFixture, Cells) {
  // Works on a copy and sets it back as a whole, so the open sheet has to bring its cells up to
  // date.
  EditTracks tracks = edit->tracks();
  tracks[0].sourceChannels = 1;
  tracks[1].sourceChannels = 2;
  tracks[1].foldMono = true;
  tracks[2].motionBy = "automation";
  // Twelve lane values make the shape cell of an automated track read "12".
  tracks[2].laneX.resize(12);
  tracks[3].motionBy = "path";
  edit->setTracks(tracks);
  auto* model = qobject_cast<QStandardItemModel*>(table()->model());
  EXPECT_EQ(model->item(4, 0)->text(), "St");
  EXPECT_EQ(model->item(0, 0)->text(), "1");

  // a mono source shows only the text, fold on hides the spread
  EXPECT_EQ(cell(0, 7)->findChildren<QComboBox*>().front()->isVisible(), false);
  // A stereo source offers the fold choice. This track is folded to mono, so only its spread
  // slider is hidden.
  EXPECT_EQ(cell(1, 7)->findChildren<QComboBox*>().front()->isVisible(), true);
  EXPECT_FALSE(cell(1, 7)->findChild<QSlider*>()->isVisible());
  EXPECT_EQ(cell(2, 6)->findChild<QLabel*>(QStringLiteral("shape"))->text(), "12");
  // The track moves by path but no live path was set for it, so the cell shows the text for none
  // and no pattern picker.
  EXPECT_EQ(cell(3, 6)->findChild<QLabel*>(QStringLiteral("shape"))->text(), localized(QStringLiteral("ts_path_none")));
  EXPECT_FALSE(cell(3, 6)->findChild<QComboBox*>(QStringLiteral("pattern"))->isVisible());

  // the focus slider gives the track its own focus; "P" hands it back to the project
  auto* focus = cell(0, 8)->findChild<QSlider*>(QStringLiteral("focus"));
  auto* ownFocus = cell(0, 8)->findChild<QToolButton*>();
  // The button shows only while the track has a focus of its own; 0 means that it follows the
  // project.
  EXPECT_FALSE(ownFocus->isVisible());
  focus->setFocus();
  QTest::keyClick(focus, Qt::Key_PageUp);
  EXPECT_GT(track(0).focus, 0.0f);
  EXPECT_TRUE(ownFocus->isVisible());
  QTest::mouseClick(ownFocus, Qt::LeftButton);
  EXPECT_EQ(track(0).focus, 0.0f);

  // typing renames keystroke by keystroke, and the field keeps its focus
  auto* name = qobject_cast<QLineEdit*>(cell(0, 1));
  name->setFocus();
  name->end(false);
  QTest::keyClicks(name, QStringLiteral("X"));
  EXPECT_EQ(track(0).name, "KickX");
  QTest::keyClicks(name, QStringLiteral("Y"));
  EXPECT_EQ(track(0).name, "KickXY");
  // If a rename rebuilt the row, the second key press would miss the field; keeping the focus
  // shows that the same widget lives on.
  EXPECT_TRUE(name->hasFocus());
}

TEST_F(SheetFixture, AutomationSourceDropsTheLivePath) {
  // A path must exist first, or its absence at the end would prove nothing.
  context.livePaths->setPath("t1", TALVENPath());
  auto* motion = cell(0, 5)->findChild<QComboBox*>();
  motion->setFocus();
  QTest::keyClick(motion, Qt::Key_Down);  // "pattern" → "automation"
  EXPECT_EQ(track(0).motionBy, "automation");
  EXPECT_EQ(context.livePaths->map().count("t1"), 0u);
}

TEST_F(SheetFixture, PatternPickerListsTheCatalogueAndSetsThePattern) {
  auto* picker = cell(0, 6)->findChild<QComboBox*>(QStringLiteral("pattern"));
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->isVisible());
  EXPECT_FALSE(cell(0, 6)->findChild<QLabel*>(QStringLiteral("shape"))->isVisible());
  // Thirteen groups of twelve patterns need twelve separators between them, and a combo box counts
  // separators as entries: 156 + 12 = 168.
  EXPECT_EQ(picker->count(), 13 * 12 + 12);  // the groups parted by separators
  EXPECT_EQ(picker->itemData(0).toString(), "line");
  EXPECT_EQ(picker->currentData().toString(), "circle");
  picker->setFocus();
  // On a closed combo box the arrow keys change the selection directly, so each press already sets
  // the track's pattern.
  QTest::keyClick(picker, Qt::Key_Down);
  EXPECT_EQ(track(0).patternID, "ellipse");
  QTest::keyClick(picker, Qt::Key_Up);
  QTest::keyClick(picker, Qt::Key_Up);  // over the separator to the last of "Basics"
  EXPECT_EQ(track(0).patternID, "stagger");
}

// The rig alert, answered from the keyboard: Escape declines and changes
// nothing; Return takes the default and logs the count.
TEST_F(SheetFixture, RigAlertAnsweredWithKeys) {
  // Sets the anchor but not the position: x stays 0 until the rig is applied, which makes the
  // answer to the alert visible.
  edit->setTrackAnchor("t1", "R");
  QPushButton* assign = nullptr;
  for (QPushButton* b : view->findChildren<QPushButton*>())
    if (b->text() == localized(QStringLiteral("ts_assign_pos"))) assign = b;
  ASSERT_TRUE(assign && assign->isEnabled());
  // The order matters, as all cases share one track: the last one moves it to x = 2, and the
  // earlier ones expect it still at 0.
  const struct {
    Qt::Key key;
    std::vector<TALVENRigSpeaker> rig;
    const char* line;  // nullptr: no line
    float x;
  } cases[] = {
      {Qt::Key_Escape, {{"R", 2, 2, 0, 3}}, nullptr, 0.0f},
      {Qt::Key_Return, {}, "Track Sheet: 0 Positionen aus dem Rig gesetzt", 0.0f},
      {Qt::Key_Return, {{"R", 2, 2, 0, 3}}, "Track Sheet: 1 Positionen aus dem Rig gesetzt", 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "declined");
    // Set before the click, because the view asks for the rig through its callback.
    rig = c.rig;
    LogCapture log;
    QString defaultButton;
    bool answered = false;
    // Answers the alert once it is up; gives up after a while so a missing alert fails instead of hanging.
    QTimer answer;
    QElapsedTimer since;
    since.start();
    // The click below does not return until the alert is closed, so the answer has to come from a
    // timer running in the alert's own event loop. The handler refers to locals of this pass, and
    // the connection ends with the timer, which is one of them.
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = view->findChild<QMessageBox*>(QStringLiteral("assignPosAlert"));
      if (box && box->isVisible()) {
        // The text is copied before the key press, since the press closes the alert.
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, c.key);
        answered = true;
      }
      if (answered || since.elapsed() > 30000) answer.stop();
    });
    answer.start(10);
    QTest::mouseClick(assign, Qt::LeftButton);
    ASSERT_TRUE(answered);
    EXPECT_EQ(defaultButton, localized(QStringLiteral("ts_yes")));
    bool logged = false;
    // Other parts may log too, so only lines of the track sheet count.
    for (const std::string& line : talvenLogLines()) logged = logged || line.find("Track Sheet:") != std::string::npos;
    if (c.line) {
      ASSERT_TRUE(logged);
      EXPECT_NE(talvenLogLines().back().find(c.line), std::string::npos) << talvenLogLines().back();
    } else {
      EXPECT_FALSE(logged);
    }
    EXPECT_EQ(track(0).x, c.x);
  }
}

// A long sheet: a row's cells appear once it is scrolled to, and cells that
// show another track after a search act on the track they now show.
TEST(TrackSheetRows, CellsActOnTheTrackTheyShow) {
  EditProjectContext context = makeDetachedEditContext();
  EditProject edit(context);
  EditTracks tracks;
  for (int i = 1; i <= 200; ++i) {
    EditTrack t;
    t.id = "t" + std::to_string(i);
    t.number = i;
    t.name = "Object " + std::to_string(i);
    t.type = "spatial_object";
    // One muted track among the rest lets the last case tell whether a reused cell shows the right
    // state: t120 must start with its chip on.
    t.muted = i == 120;
    tracks.push_back(t);
  }
  edit.setTracks(tracks);
  TrackSheetView view(edit, *context.livePaths, [] { return std::vector<TALVENRigSpeaker>{}; });
  view.resize(1180, 560);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  auto* search = view.findChild<QLineEdit*>(QStringLiteral("search"));
  auto* table = view.findChild<QTableView*>();
  // Looks up by id, because a row number says nothing about the track once a search is active. The
  // id must exist, as the index is used unchecked.
  auto track = [&edit](const std::string& id) -> const EditTrack& { return edit.tracks()[*edit.trackIndex(id)]; };

  // The cases build on each other: the top rows have already shown t1 to t3 when the search gives
  // them other tracks. The "X" typed into each name does not affect whether it matches "12".
  const struct {
    const char* search;
    int row;
    const char* id;
  } cases[] = {
      {"", 150, "t151"},  // far below the first screen
      {"", 0, "t1"},      // back at the top
      {"12", 1, "t112"},  // 12, 112, 120 … 129: the second row's cells showed t2 before
      {"12", 2, "t120"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    search->setText(QString::fromLatin1(c.search));
    // Taken after the search text is set, since filtering changes the rows and an older index
    // could point at another track.
    const QModelIndex nameIndex = table->model()->index(c.row, 1);
    QLineEdit* name = nullptr;
    // Cells are made while the table is handling events, so each try scrolls again and looks for
    // the widget, for up to ten seconds.
    ASSERT_TRUE(testenv::processEventsUntil(
        [&] {
          table->scrollTo(nameIndex);
          name = qobject_cast<QLineEdit*>(table->indexWidget(nameIndex));
          return name && name->isVisible();
        },
        10000));
    // A copy, because the typing and the click below change the track itself.
    const EditTrack before = track(c.id);
    EXPECT_EQ(name->text().toStdString(), before.name);
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("X"));
    EXPECT_EQ(track(c.id).name, before.name + "X");

    QToolButton* mute = nullptr;
    // The chips in this cell are told apart only by their text.
    for (auto* chip : table->indexWidget(table->model()->index(c.row, 2))->findChildren<QToolButton*>())
      if (chip->text() == QStringLiteral("M")) mute = chip;
    ASSERT_TRUE(mute);
    EXPECT_EQ(mute->property("on").toBool(), before.muted);
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_EQ(track(c.id).muted, !before.muted);
    EXPECT_EQ(mute->property("on").toBool(), !before.muted);
  }
}

// A stereo pair placed and widened in the sheet comes back so from its saved package.
TEST(TrackSheetStage, PlaceAndWidthSurviveSaveAndReopen) {
  EditProjectContext context = makeDetachedEditContext();
  EditProject edit(context);
  const std::string folder = testenv::scratchFolder("sheet-stage");
  const std::string pair = folder + "/pair.wav";
  // Makes one second of a stereo sine tone; the sox program has to be installed. The two channels
  // are what turns the import into a single stage track.
  testenv::commandOutput("sox -n -r 48000 -c 2 -b 24 '" + pair + "' synth 1 sine 440 gain -20");
  edit.importAudioFile(QString::fromStdString(pair));
  ASSERT_EQ(edit.tracks().size(), 1u);
  ASSERT_EQ(edit.tracks()[0].type, "stage");

  TrackSheetView view(edit, *context.livePaths, [] { return std::vector<TALVENRigSpeaker>{}; });
  view.resize(1180, 560);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  auto* table = view.findChild<QTableView*>();
  // The position cell holds three fields, taken here in the order x, y, z.
  const QList<QLineEdit*> axes = table->indexWidget(table->model()->index(0, 4))->findChildren<QLineEdit*>();
  ASSERT_EQ(axes.size(), 3);
  // Typed with the locale's own decimal sign, so that the test also works where that is a comma.
  const QString typed[] = {QLocale().toString(-1.5, 'f', 2), QLocale().toString(0.5, 'f', 2),
                           QLocale().toString(2.0, 'f', 2)};
  for (int axis = 0; axis < 3; ++axis) {
    axes[axis]->setFocus();
    // Selecting everything makes the typed number replace the old one instead of being added to
    // it.
    axes[axis]->selectAll();
    QTest::keyClicks(axes[axis], typed[axis]);
    QTest::keyClick(axes[axis], Qt::Key_Return);
  }
  auto* width = table->indexWidget(table->model()->index(0, 7))->findChild<QSlider*>();
  ASSERT_TRUE(width && width->isVisible());
  width->setFocus();
  // Home puts the slider at its minimum, so the three page steps start from a known place and
  // leave a width above 0.
  QTest::keyClick(width, Qt::Key_Home);
  for (int step = 0; step < 3; ++step) QTest::keyClick(width, Qt::Key_PageUp);
  const EditTrack set = edit.tracks()[0];
  // Exact comparison is fine here: -1.5, 0.5 and 2 have exact binary forms.
  ASSERT_EQ((std::array{set.x, set.y, set.z}), (std::array{-1.5f, 0.5f, 2.0f}));
  ASSERT_GT(set.spread, 0.0f);

  const QString package = QString::fromStdString(folder + "/stage.tlv");
  ASSERT_TRUE(edit.savePackage(package));
  // A second project with its own context, so what it holds can only have come from the package.
  EditProject reopened(makeDetachedEditContext());
  ASSERT_TRUE(reopened.openPackageSync(package));
  ASSERT_EQ(reopened.tracks().size(), 1u);
  const EditTrack& back = reopened.tracks()[0];
  EXPECT_EQ(back.type, "stage");
  EXPECT_EQ((std::array{back.x, back.y, back.z}), (std::array{set.x, set.y, set.z}));
  EXPECT_FLOAT_EQ(back.spread, set.spread);
}

}  // namespace track_sheet_view_test
