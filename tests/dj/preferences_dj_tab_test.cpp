// The DJ pane: shown, it reads dj.json and tests the music library; its crate
// buttons, toggles, detent mode and speed write dj.json at once.
#include "app/iso_slider.h"
#include "app/lang.h"
#include "core/bookmark.h"
#include "core/prefs.h"
#include "core/reveal.h"
#include "core/scripted_dialogs.h"
#include "dj/dj_prefs.h"
#include "dj/preferences_dj_tab.h"
#include "player/music_library.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace preferences_dj_tab_test {

namespace {

// Drives the real pane with mouse events and checks the result in three places: the widgets, the
// process-wide dj settings, and dj.json, read back with jq. Each test starts without a settings
// file or library folder, with folder dialogs answered from a script and reveal requests collected
// in a list. The pane is not built during set-up: a test first lays out the files it wants read
// and then calls show(). Tear-down puts the shared settings back for the next test.
struct DJTabTest : ::testing::Test {
  ScriptedDialogs::Script dialogs;
  TALVENPrefs prefs;
  std::unique_ptr<PreferencesDJTab> pane;
  QStringList revealed;

  // English is set because tests compare texts such as "Music library". The library root is
  // removed both as a folder tree and as a plain file, since one test puts a file there.
  void SetUp() override {
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    QFile::remove(djPrefsFileURL());
    QDir(musicLibraryRoot()).removeRecursively();
    QFile::remove(musicLibraryRoot());
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs));
    revealInFinder.fill([this](const QString& folder) { revealed << folder; });
  }
  void show() {
    pane = std::make_unique<PreferencesDJTab>(prefs);
    pane->resize(560, 460);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
  }
  // The pane goes first, while the dialogs and the reveal hook it works with are still installed.
  // The hook captures this fixture and must be cleared before the fixture is gone.
  void TearDown() override {
    pane.reset();
    setTalvenDialogs(nullptr);
    revealInFinder.clear();
    QFile::remove(djPrefsFileURL());
    QFile::remove(musicLibraryRoot());
    // These variables outlive the fixture and the pane, so deleting dj.json alone would let one
    // test's choices reach the next.
    djCrate = "library", djCrateBookmark.clear(), djLoadGuard = djAutoSlot = true;
    djDetentMode = "glide", djDetentSpeed = 0.8f;
  }
  // A missing widget is reported by its name, which a failed lookup would not otherwise show.
  template <typename T = QWidget>
  T* find(const QString& name) const {
    T* widget = pane->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
  }
  void click(const QString& name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
  // Asks about visibility relative to the pane, so a widget inside a hidden row counts as hidden
  // too.
  bool shown(const QString& name) { return find<QWidget>(name)->isVisibleTo(pane.get()); }
  // Gives compact JSON without the line end; strings keep their quotes, so snap comes back as
  // "\"snap\"". The filter stands between single quotes in the shell command and cannot contain
  // one.
  static std::string jq(const std::string& filter) {
    return testenv::commandOutput("jq -c '" + filter + "' '" + djPrefsFileURL().toStdString() + "' | tr -d '\\n'");
  }
};

}  // namespace

TEST_F(DJTabTest, ShowingReadsTheFileAndFindsAWritableLibraryWithoutLeavingTheProbe) {
  QFile file(djPrefsFileURL());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Only two keys are written. The auto-slot box is checked below to show that an absent key takes
  // its default.
  file.write(R"({"load_guard": false, "detent_speed": 2.5})");
  file.close();
  show();
  EXPECT_FALSE(find<QCheckBox>("dj_prefs_guard")->isChecked());
  EXPECT_TRUE(find<QCheckBox>("dj_prefs_autoslot")->isChecked());
  EXPECT_EQ(find<QLabel>("detentSpeedText")->text(), "2.5/s");
  EXPECT_EQ(pane->crate(), "Music library");
  EXPECT_TRUE(pane->writable());
  EXPECT_EQ(find<QLabel>("writableText")->text(), localized("dj_prefs_ok"));
  // Set-up removed the library, so these folders, the root included, were made by showing the
  // pane.
  for (const char* folder : {"", "/tracks", "/playlists"}) EXPECT_TRUE(QFileInfo(musicLibraryRoot() + folder).isDir()) << folder;
  EXPECT_FALSE(QFileInfo::exists(musicLibraryRoot() + "/.talven_probe"));
}

TEST_F(DJTabTest, ALibraryThatCannotBeMadeIsReported) {
  // A plain file where the library folder belongs: no folder can be made there, not even by root.
  QDir().mkpath(QFileInfo(musicLibraryRoot()).absolutePath());
  QFile blocker(musicLibraryRoot());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  show();
  EXPECT_FALSE(pane->writable());
  EXPECT_EQ(find<QLabel>("writableText")->text(), localized("dj_prefs_no_entitlement"));
  // The library crate is named whether or not its folder could be made.
  click("dj_crate_reveal");
  EXPECT_EQ(revealed, QStringList{musicLibraryRoot() + "/tracks"});
  // The file in the way must survive the attempt.
  EXPECT_TRUE(QFileInfo(musicLibraryRoot()).isFile());
}

TEST_F(DJTabTest, AChosenCrateIsStoredWithItsBookmarkAndResetBringsTheLibraryBack) {
  show();
  EXPECT_FALSE(shown("dj_crate_reset"));
  const QString crate = QString::fromStdString(testenv::scratchFolder("dj-crate"));
  // Answers are set before the click, because the dialog is asked while the click is being
  // handled.
  dialogs.folderAnswers = {crate};
  click("dj_crate_choose");
  EXPECT_EQ(jq(".crate"), "\"" + crate.toStdString() + "\"");
  // The bookmark is checked twice: the one in memory must lead back to the folder, and the one in
  // the file must be the same text.
  EXPECT_EQ(resolveBookmark(djCrateBookmark), crate);
  EXPECT_EQ(jq(".crate_bm"), "\"" + djCrateBookmark.toStdString() + "\"");
  EXPECT_EQ(pane->crate(), crate);
  EXPECT_TRUE(shown("dj_crate_reset"));
  click("dj_crate_reveal");
  EXPECT_EQ(revealed, QStringList{crate});
  // Another folder chosen replaces the first one's access: readers see the new one.
  const QString other = QString::fromStdString(testenv::scratchFolder("dj-crate-2"));
  dialogs.folderAnswers = {other};
  click("dj_crate_choose");
  EXPECT_EQ(pane->crate(), other);
  EXPECT_EQ(djCrateFolder(), other);

  click("dj_crate_reset");
  // Reset writes the word library and an empty bookmark; it does not take the keys out of the
  // file.
  EXPECT_EQ(jq("[.crate, .crate_bm]"), R"(["library",""])");
  EXPECT_FALSE(shown("dj_crate_reset"));
  EXPECT_EQ(pane->crate(), "Music library");
  // A cancelled panel keeps the crate.
  dialogs.folderAnswers = {std::nullopt};
  click("dj_crate_choose");
  EXPECT_EQ(djCrate, "library");
}

TEST_F(DJTabTest, TogglesAndTheDetentWriteAtOnceAndSnapHidesTheSpeed) {
  show();
  for (const auto& [toggle, key] : {std::pair{"dj_prefs_guard", ".load_guard"}, std::pair{"dj_prefs_autoslot", ".auto_slot"}}) {
    SCOPED_TRACE(toggle);
    auto* box = find<QCheckBox>(toggle);
    // Clicked near the left edge, where the indicator is: in a box stretched beyond its label, the
    // centre lies outside the part that takes clicks.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(jq(key), "false");
  }
  EXPECT_FALSE(djLoadGuard);
  EXPECT_FALSE(djAutoSlot);

  // Dragging the slider to its far end writes the top of the range.
  auto* slider = find<IsoSlider>("detentSpeedSlider");
  const QPoint from = slider->thumbCentre(slider->shownValue()).toPoint();
  // Forty pixels past the right edge, so the value has to be clamped to the top of the range, 4.
  const QPoint to(slider->width() + 40, from.y());
  QTest::mousePress(slider, Qt::LeftButton, {}, from);
  // Built by hand because the event must say that the left button is held, which QTest::mouseMove
  // has no argument for.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), slider->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(slider, &move);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
  EXPECT_FLOAT_EQ(djDetentSpeed, 4.0f);
  EXPECT_EQ(find<QLabel>("detentSpeedText")->text(), "4.0/s");
  // Compared inside jq as a number, so it does not matter whether the file says 4 or 4.0.
  EXPECT_EQ(jq(".detent_speed == 4"), "true");

  EXPECT_TRUE(shown("detentSpeedRow"));
  click("dj_detent_snap");
  EXPECT_EQ(jq(".detent_mode"), "\"snap\"");
  EXPECT_FALSE(shown("detentSpeedRow"));
  // Snap hides the row but keeps the speed, in memory and in the file, so glide finds it again.
  EXPECT_FLOAT_EQ(djDetentSpeed, 4.0f);
  EXPECT_EQ(jq(".detent_speed == 4"), "true");
  click("dj_detent_glide");
  EXPECT_TRUE(shown("detentSpeedRow"));
}

}  // namespace preferences_dj_tab_test
