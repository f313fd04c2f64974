// The speaker-rig sheet over a real rig in the scratch folder and a scripted
// device, driven by real mouse and key events: the output mode written to
// "active_rig.txt", Done, the preview's levels and the test's end with the
// sheet, the rig chooser and save-as (files judged by cat, ls and jq), the
// speaker table's test buttons and locale fields, the circle buttons, the error
// text and the cut zones; and a JACK client that hears the row's speaker.
#include "mixing/rig_sheet.h"

#include "app/lang.h"
#include "core/player_state.h"
#include "core/rig_state.h"
#include "engine/speaker_rig.h"
#include "mixing/rig_sheet_chooser_row.h"
#include "mixing/rig_sheet_cut_zones.h"
#include "mixing/rig_sheet_save_as.h"
#include "mixing/rig_sheet_speaker_table.h"
#include "mixing/rig_sheet_symbols.h"
#include "mixing/rig_sheet_test_row.h"
#include "app/value_field.h"
#include "platform/audio_output_rtaudio.h"
#include "scene3d/rig_space_scene.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/scripted_audio.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <numeric>
#include <unistd.h>

namespace rig_sheet_test {
namespace {

using Speakers = std::vector<TALVENRigSpeaker>;

// Single quotes make the path one shell word, so spaces in it pass through unchanged. The path
// itself must hold no single quote.
std::string shell(const QString& path) { return "'" + path.toStdString() + "'"; }
std::string rigFile(const QString& name) { return shell(SpeakerRig::rigsFolder() + "/" + name + ".json"); }
// Reads the file with cat rather than through SpeakerRig, so a test judges what really reached the
// disk: the rig's name, a newline, then the output mode with no newline after it.
std::string activeRigText() {
  return testenv::commandOutput("cat " + shell(SpeakerRig::rigsFolder() + "/active_rig.txt"));
}

// A sheet over a rig freshly loaded from a rigs folder holding only the shipped
// rigs, on a scripted device of `channels` outputs whose circle ticks by hand.
struct RigSheetFixture : ::testing::Test {
  // The sheet works on this device and this rig without owning them. Members die in reverse order,
  // so both are declared before the sheet to outlive it.
  ScriptedAudioBackend api{"JACK"};
  SpeakerRig rig;
  std::unique_ptr<RigSheet> sheet;
  QStringList openedWindows, revealed;
  // Counts calls since the last reset. A test sets it to 0 just before the step it measures, so
  // that earlier refreshes do not count.
  int gainRefreshes = 0;
  std::unique_ptr<testenv::BundleLanguage> language;

  // The folder goes before load(), so that rigs saved by an earlier test cannot turn up in the
  // chooser. The mode is set and saved as well, because several tests compare the whole of
  // "active_rig.txt".
  void SetUp() override {
    QDir(SpeakerRig::rigsFolder()).removeRecursively();
    rig.load();
    rig.loadRig(QStringLiteral("Studio_One_9.1.6"));
    rig.setOutputMode(QStringLiteral("auto"));
    rig.save();
    language = std::make_unique<testenv::BundleLanguage>(QStringLiteral("en"));
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
  }
  // The sheet goes first, while the language bundle, declared after it, is still there. The
  // default locale and the chosen language belong to the whole process and would leak into the
  // next test if left changed.
  void TearDown() override {
    sheet.reset();
    QLocale::setDefault(QLocale::c());
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
  }

  // Called by each test itself rather than by SetUp, so that a test can first change the locale,
  // the language or the rig the sheet is built from. A second call replaces the sheet.
  void open(uint32_t channels = 16, std::vector<float> playbackLevels = {}) {
    api.listed = std::vector<AudioBackendDevice>{{"out", channels, true}};
    RigSheetServices services;
    services.testOutput.backends = [this] {
      std::vector<std::unique_ptr<AudioBackend>> list;
      // The list owns only the wrapper. The scripted device stays with the fixture, which is how a
      // test can pull audio from its stream.
      list.push_back(std::make_unique<LentAudioBackend>(api));
      return list;
    };
    // The callback is dropped and the plain object merely stands in for a timer. A circle started
    // here therefore stays on its first speaker, and nothing depends on real time.
    services.testOutput.ticker = [](std::chrono::milliseconds, std::function<void()>) {
      return std::make_unique<QObject>();
    };
    services.openWindow = [this](const QString& id) { openedWindows << id; };
    services.revealFolder = [this](const QString& folder) { revealed << folder; };
    services.refreshAllGains = [this] { ++gainRefreshes; };
    sheet = std::make_unique<RigSheet>(rig, std::move(playbackLevels), std::move(services));
    sheet->show();
    sheet->activateWindow();
    // Keyboard focus needs an active window, and the tests rely on focus to end entries and to
    // move between fields. The 30 s are only an upper limit for a slow window manager.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get(), 30000));
  }

  RigTestEngine& test() { return sheet->test(); }
  // The index is the row's position from 0, not its channel: in the 9.1.6 rig row(2) tests channel
  // 3.
  const RigSheetSpeakerTable::Row& row(size_t index) { return sheet->speakerTable()->rows().at(index); }
  // A click on a hidden or disabled button would simply do nothing and let a later check fail for
  // an unclear reason, so both are checked first.
  void click(QAbstractButton* button) {
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Ctrl+A selects the old text so that the typed text replaces it. Key_unknown means no commit
  // key: the entry stays pending, for tests that end it another way.
  static void type(QLineEdit* field, const QString& text, Qt::Key commit = Qt::Key_Return) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    if (commit != Qt::Key_unknown) QTest::keyClick(field, commit);
  }
  // Picks a rig in the chooser with the keyboard, as a user without a mouse would.
  void choose(const QString& name) {
    QComboBox* picker = sheet->chooserRow()->picker();
    const int index = picker->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    picker->setFocus();
    // Home gives a known start whatever was selected before; index 1 then takes one Down. Entries
    // in between are passed one by one on the way.
    QTest::keyClick(picker, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(picker, Qt::Key_Down);
  }
  QStringList pickerNames() const {
    QStringList names;
    for (int i = 0; i < sheet->chooserRow()->picker()->count(); ++i) names << sheet->chooserRow()->picker()->itemText(i);
    return names;
  }
  std::vector<QString> rowSymbols() {
    std::vector<QString> symbols;
    for (const auto& r : sheet->speakerTable()->rows()) symbols.push_back(r.test->symbol());
    return symbols;
  }
};

TEST_F(RigSheetFixture, ModeSegmentWritesTheSecondLineAndAppliesAtOnce) {
  open();
  // The fixture starts in "auto", so having it last makes each of the three clicks a real change.
  for (const char* mode : {"rig", "binaural", "auto"}) {
    SCOPED_TRACE(mode);
    // Emptied so that a value left from the previous round cannot satisfy the check below.
    rigOutputMode.clear();
    click(sheet->modeSegment(QLatin1String(mode)));
    EXPECT_EQ(rig.outputMode(), QLatin1String(mode));
    EXPECT_EQ(activeRigText(), std::string("Studio_One_9.1.6\n") + mode);
    EXPECT_EQ(rigOutputMode, mode) << "applied";
    for (const char* other : {"rig", "binaural", "auto"})
      EXPECT_EQ(sheet->modeSegment(QLatin1String(other))->isChecked(), std::string_view(other) == mode);
  }
}

TEST_F(RigSheetFixture, DoneWithoutAnActiveRigWritesNothingButAppliesAndCloses) {
  rig.setActiveRig(QString());
  // The rig is already in memory, so the sheet still has speakers to show. With the folder gone,
  // its mere return would reveal a write.
  QDir(SpeakerRig::rigsFolder()).removeRecursively();
  open();
  type(row(0).x, QStringLiteral("0.25"));
  click(sheet->doneButton());
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(QDir(SpeakerRig::rigsFolder()).exists());
  // 0.25 is exact in binary, so the floats can be compared for equality.
  EXPECT_EQ(TALVEN_RIG_SPEAKERS.at(0).x, 0.25f) << "applied";
}

TEST_F(RigSheetFixture, DoneSavesTheEditsAndEscapeLeavesTheSheetOpen) {
  open();
  // Left uncommitted, so that Escape meets a pending entry and the following Return is what ends
  // it.
  type(row(2).name, QStringLiteral("Centre"), Qt::Key_unknown);
  QTest::keyClick(row(2).name, Qt::Key_Escape);
  EXPECT_TRUE(sheet->isVisible());
  QTest::keyClick(row(2).name, Qt::Key_Return);
  EXPECT_TRUE(sheet->isVisible()) << "Return in a field ends its entry only";
  // Focus has to leave the name field first, since Return there would only end the entry again.
  sheet->doneButton()->setFocus();
  QTest::keyClick(sheet.get(), Qt::Key_Return);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(testenv::commandOutput("jq -r '.speakers[2].name' " + rigFile("Studio_One_9.1.6")), "Centre\n");
}

TEST_F(RigSheetFixture, PreviewLevelsFollowTheTestAndClosingStopsIt) {
  // The two levels passed in stand for normal playback. The sheet shows them while no test runs,
  // and must come back to them after the test.
  open(16, {0.1f, 0.2f});
  EXPECT_EQ(sheet->displayLevels(), (std::vector<float>{0.1f, 0.2f}));
  EXPECT_EQ(sheet->space().speakers.size(), rig.speakers().size());
  click(row(0).test);
  ASSERT_EQ(test().mode(), "single");
  // Enough frames for the engine to complete its level windows. The levels arrive through the
  // event loop, hence the wait for one value per output channel.
  api.stream()->pull(8192);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return test().levels().size() == 16; }, 10000));
  const QList<float> levels = test().levels();
  EXPECT_EQ(sheet->displayLevels(), std::vector<float>(levels.begin(), levels.end()));
  EXPECT_GT(sheet->displayLevels()[0], 0.0f);
  // Channel 1 is index 0 in displayLevels() but key 1 in the preview's peaks.
  EXPECT_GT(sheet->space().peaks.at(1), 0.0f) << "the preview's speaker glows";
  click(row(0).test);
  EXPECT_EQ(test().mode(), "off");
  EXPECT_EQ(sheet->displayLevels(), (std::vector<float>{0.1f, 0.2f}));

  click(sheet->testRow()->clockwiseButton());
  ASSERT_TRUE(test().running());
  sheet->close();
  EXPECT_EQ(test().mode(), "off");
  EXPECT_FALSE(test().running());
}

TEST_F(RigSheetFixture, EditsAreLostWhenAnotherRigIsChosen) {
  open();
  // An edit changes the rig in memory at once but not its file, so loading the rig again must
  // bring this value back.
  const float storedX = rig.speakers()[0].x;
  type(row(0).x, QStringLiteral("3"));
  ASSERT_EQ(rig.speakers()[0].x, 3.0f);
  choose(QStringLiteral("Studio_Two_7.1.4"));
  EXPECT_EQ(rig.activeRig(), "Studio_Two_7.1.4");
  EXPECT_EQ(sheet->space().speakers.size(), 12u) << "the preview follows";
  choose(QStringLiteral("Studio_One_9.1.6"));
  EXPECT_EQ(rig.speakers()[0].x, storedX);
  EXPECT_EQ(row(0).x->text(), rigCoordinateText(storedX));
}

TEST_F(RigSheetFixture, ChoosingARigWhoseFileWentKeepsTheActiveOne) {
  open();
  // Removed only after the sheet is open: the chooser still lists the name, and the failure comes
  // when the rig is loaded.
  QFile::remove(SpeakerRig::rigsFolder() + "/Studio_Two_7.1.4.json");
  choose(QStringLiteral("Studio_Two_7.1.4"));
  EXPECT_EQ(rig.activeRig(), "Studio_One_9.1.6");
  EXPECT_EQ(sheet->chooserRow()->picker()->currentText(), "Studio_One_9.1.6");
}

TEST_F(RigSheetFixture, TitleIsUpperCasedAfterTheLookup) {
  // The German text is written "Lautsprecher-Setup".
  TALVENLang::shared().setLanguage(QStringLiteral("de"));
  open();
  EXPECT_EQ(sheet->title()->text(), "LAUTSPRECHER-SETUP");
}

TEST_F(RigSheetFixture, DeleteNeedsTwoRigsAndLoadsTheOther) {
  open();
  EXPECT_EQ(sheet->chooserRow()->speakerCount()->text(), "16 speakers");
  click(sheet->chooserRow()->deleteButton());
  EXPECT_EQ(rig.activeRig(), "Studio_Two_7.1.4");
  // The listing is in byte order, which puts the upper-case S before the lower-case a.
  EXPECT_EQ(testenv::commandOutput("ls " + shell(SpeakerRig::rigsFolder())), "Studio_Two_7.1.4.json\nactive_rig.txt\n");
  EXPECT_EQ(pickerNames(), QStringList{"Studio_Two_7.1.4"});
  EXPECT_EQ(sheet->chooserRow()->speakerCount()->text(), "12 speakers");
  // One rig must remain, so the last one cannot be deleted.
  EXPECT_FALSE(sheet->chooserRow()->deleteButton()->isEnabled());
  click(sheet->chooserRow()->folderButton());
  EXPECT_EQ(revealed, QStringList{SpeakerRig::rigsFolder()});
}

TEST_F(RigSheetFixture, SaveAsStoresTheRigUnderTheCleanedName) {
  struct Case {
    const char* typed;
    const char* saved;
  };
  open();
  // The cases are a slash turned into an underscore, blanks trimmed at both ends, and the name of
  // an existing rig. Save-as makes the new rig active, so each round goes on from the one before.
  for (const Case& c : {Case{"a/b", "a_b"}, Case{"  x  ", "x"}, Case{"Studio_Two_7.1.4", "Studio_Two_7.1.4"}}) {
    SCOPED_TRACE(c.typed);
    type(row(0).name, QStringLiteral("Edited ") + c.saved, Qt::Key_Return);
    type(sheet->saveAsRow()->nameField(), QString::fromUtf8(c.typed), Qt::Key_unknown);
    click(sheet->saveAsRow()->saveButton());
    EXPECT_EQ(rig.activeRig(), c.saved);
    EXPECT_EQ(sheet->chooserRow()->picker()->currentText(), c.saved);
    EXPECT_EQ(activeRigText(), std::string(c.saved) + "\nauto");
    EXPECT_EQ(testenv::commandOutput("jq -r '.speakers[0].name' " + rigFile(c.saved)),
              std::string("Edited ") + c.saved + "\n");
    // For the last case this proves the overwrite: the shipped 7.1.4 rig has 12 speakers, the
    // saved one 16.
    EXPECT_EQ(testenv::commandOutput("jq '.speakers | length' " + rigFile(c.saved)), "16\n");
    EXPECT_TRUE(sheet->saveAsRow()->newName().isEmpty());
    EXPECT_EQ(TALVEN_RIG_SPEAKERS.at(0).name, std::string("Edited ") + c.saved) << "applied";
  }
  // Plain character order: lower-case names after every upper-case one.
  EXPECT_EQ(pickerNames(), (QStringList{"Studio_One_9.1.6", "Studio_Two_7.1.4", "a_b", "x"}));
}

TEST_F(RigSheetFixture, SaveAsStaysDisabledForNamesTheRigFilesRefuse) {
  open();
  for (const char* typed : {"", "   ", " \t ", "..", "a..b", ".hidden", "\n"}) {
    SCOPED_TRACE(typed);
    // Set directly, because as key events a tab and a newline would be the Tab and Return keys
    // instead of text.
    sheet->saveAsRow()->nameField()->setText(QString::fromUtf8(typed));
    EXPECT_FALSE(sheet->saveAsRow()->saveButton()->isEnabled());
  }
  // Shows that the button was disabled because of the names and does enable for a good one.
  type(sheet->saveAsRow()->nameField(), QStringLiteral("ok"), Qt::Key_unknown);
  EXPECT_TRUE(sheet->saveAsRow()->saveButton()->isEnabled());
}

TEST_F(RigSheetFixture, RowTestButtonsFollowTheTest) {
  open();
  const auto plays = std::vector<QString>(16, QStringLiteral("play.fill"));
  click(row(2).test);
  EXPECT_EQ(test().mode(), "single");
  EXPECT_EQ(test().activeChannel(), 3);
  std::vector<QString> expected = plays;
  expected[2] = QStringLiteral("stop.fill");
  EXPECT_EQ(rowSymbols(), expected);

  click(row(5).test);
  EXPECT_EQ(test().activeChannel(), 6);
  EXPECT_EQ(row(5).test->symbol(), "stop.fill");
  EXPECT_EQ(row(2).test->symbol(), "play.fill");

  // Giving another row the tested channel shows stop there too; rows go by position.
  type(row(0).channel, QStringLiteral("6"));
  EXPECT_EQ(rig.speakers()[0].channel, 6);
  // The symbol follows the row's channel, not the row that was clicked: rows 0 and 5 now both have
  // channel 6.
  EXPECT_EQ(row(0).test->symbol(), "stop.fill");
  EXPECT_EQ(row(5).test->symbol(), "stop.fill");
  type(row(0).channel, QStringLiteral("1"));

  click(sheet->testRow()->clockwiseButton());
  EXPECT_EQ(test().mode(), "circle_cw");
  // A circle has an active channel too, but rows show stop only for a single test.
  EXPECT_EQ(rowSymbols(), plays);
  // During a circle the click starts a single test on channel 2; the same click repeated then
  // stops it.
  click(row(1).test);
  EXPECT_EQ(test().mode(), "single");
  EXPECT_EQ(test().activeChannel(), 2);
  click(row(1).test);
  EXPECT_EQ(test().mode(), "off");
  EXPECT_EQ(rowSymbols(), plays);
}

TEST_F(RigSheetFixture, NumberFieldsReadAndShowTheLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  open();
  EXPECT_EQ(row(2).z->text(), "2,00");
  // Both the point and the German comma must be read as the decimal sign, while the field shows
  // the comma afterwards.
  for (const char* typed : {"1.5", "1,5"}) {
    SCOPED_TRACE(typed);
    type(row(0).x, QString::fromUtf8(typed));
    EXPECT_EQ(rig.speakers()[0].x, 1.5f);
    EXPECT_EQ(row(0).x->text(), "1,50");
    // Back to 0, so that the second spelling has to change the value itself.
    type(row(0).x, QStringLiteral("0"));
  }
  const TALVENRigSpeakerList before = rig.speakers();
  struct Case {
    ValueField* field;
    const char* typed;
  };
  // Refused entries leave the rig as it was and restore the field's text. "nan" and "inf" are not
  // finite, and 1e60 fits a double but exceeds a float's largest value of about 3.4e38.
  for (const Case& c : {Case{row(1).channel, "abc"}, Case{row(1).channel, "0"}, Case{row(1).channel, "65"},
                        Case{row(1).channel, "-3"}, Case{row(1).y, "abc"}, Case{row(1).y, "nan"},
                        Case{row(1).y, "inf"}, Case{row(1).y, "1e60"}}) {
    SCOPED_TRACE(c.typed);
    type(c.field, QString::fromUtf8(c.typed));
    EXPECT_EQ(rig.speakers(), before);
    EXPECT_EQ(row(1).channel->text(), "2");
    EXPECT_EQ(row(1).y->text(), "0,00");
  }
  // Passing through a field keeps a value finer than the two digits shown.
  TALVENRigSpeakerList fine = rig.speakers();
  // The field shows 0,12. Were that text read back on leaving the field, the speaker would move to
  // 0.12.
  fine[3].x = 0.123f;
  rig.setSpeakers(fine);
  QTest::mouseClick(row(3).x, Qt::LeftButton);
  QTest::mouseClick(row(3).y, Qt::LeftButton);
  EXPECT_EQ(rig.speakers()[3].x, 0.123f);
}

TEST_F(RigSheetFixture, CircleButtonsAndTheErrorText) {
  open();
  RigSheetSymbolButton* cw = sheet->testRow()->clockwiseButton();
  RigSheetSymbolButton* ccw = sheet->testRow()->counterClockwiseButton();
  click(cw);
  EXPECT_EQ(test().mode(), "circle_cw");
  EXPECT_EQ(cw->symbol(), "stop.fill");
  EXPECT_TRUE(cw->tinted());
  EXPECT_FALSE(ccw->tinted());
  click(cw);
  EXPECT_EQ(test().mode(), "off");
  EXPECT_FALSE(cw->tinted());
  EXPECT_EQ(cw->symbol(), "arrow.clockwise");

  // Goes from one direction straight to the other without a stop, so the first button must give up
  // its stop symbol by itself.
  click(cw);
  click(ccw);
  EXPECT_EQ(test().mode(), "circle_ccw");
  EXPECT_FALSE(cw->tinted());
  EXPECT_EQ(cw->symbol(), "arrow.clockwise");
  EXPECT_TRUE(ccw->tinted());
  EXPECT_EQ(ccw->symbol(), "stop.fill");

  click(row(0).test);
  EXPECT_EQ(test().mode(), "single");
  EXPECT_FALSE(cw->tinted());
  EXPECT_FALSE(ccw->tinted());
  EXPECT_FALSE(sheet->testRow()->errorText()->isVisible());
}

TEST_F(RigSheetFixture, AFailedStartShowsItsErrorUntilClicked) {
  // Two outputs against the 16 that the 9.1.6 rig needs, so the start fails before any mode is
  // set.
  open(2);
  click(sheet->testRow()->clockwiseButton());
  EXPECT_EQ(test().mode(), "off");
  QLabel* error = sheet->testRow()->errorText();
  ASSERT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), "The rig needs 16 output channels, but the device has only 2.");
  QTest::mouseClick(error, Qt::LeftButton);
  EXPECT_FALSE(error->isVisible());
  // The click clears the engine's error as well as hiding the label.
  EXPECT_FALSE(test().lastError().has_value());
}

TEST_F(RigSheetFixture, CutSliderReachesTheMixerAtOnceAndTheFileOnDone) {
  open();
  QSlider* x = sheet->cutZones()->slider(0);
  x->setFocus();
  QTest::keyClick(x, Qt::Key_Home);
  // Reset after Home, so that only the five steps count: each Page Up adds 0.10, and five give
  // 0.50.
  gainRefreshes = 0;
  for (int i = 0; i < 5; ++i) QTest::keyClick(x, Qt::Key_PageUp);
  EXPECT_EQ(sheet->cutZones()->valueText(0)->text(), "X  0.50");
  EXPECT_EQ(rig.cutX(), 0.5f);
  EXPECT_EQ(rigCutX.load(), 0.5f);
  EXPECT_EQ(gainRefreshes, 5);
  EXPECT_EQ(testenv::commandOutput("jq '.cut_x' " + rigFile("Studio_One_9.1.6")), "0\n") << "not before Done";
  click(sheet->doneButton());
  EXPECT_EQ(testenv::commandOutput("jq '.cut_x' " + rigFile("Studio_One_9.1.6")), "0.5\n");

  // Loading a rig while the sheet shows reaches the mixer too.
  rig.setCutX(0.5f);
  rig.saveRig(QStringLiteral("Cut"));
  rig.refreshAvailableRigs();
  rig.loadRig(QStringLiteral("Studio_Two_7.1.4"));
  open();
  gainRefreshes = 0;
  choose(QStringLiteral("Cut"));
  EXPECT_EQ(rigCutX.load(), 0.5f);
  EXPECT_EQ(sheet->cutZones()->valueText(0)->text(), "X  0.50");
  // At least one, since choosing a rig may refresh the gains more than once.
  EXPECT_GE(gainRefreshes, 1);
  QTest::keyClick(sheet->cutZones()->slider(0), Qt::Key_Home);
  EXPECT_EQ(rigCutX.load(), 0.0f) << "back to 0: no cut zone";
}

TEST_F(RigSheetFixture, FilterButtonOpensTheEditorWindow) {
  open();
  click(sheet->fxButton());
  EXPECT_EQ(openedWindows, QStringList{"rigFX"});
}

TEST(RigSheetJack, TheRowsSpeakerIsHeardOnTheDevice) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  QDir(SpeakerRig::rigsFolder()).removeRecursively();
  SpeakerRig rig;
  rig.load();
  rig.loadRig(QStringLiteral("Studio_Two_7.1.4"));
  // The process number keeps the client's name apart from those of other test runs on the same
  // server.
  const std::string recorderName = "talven-sheet-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 12);
  ASSERT_TRUE(recorder.ok());
  RigSheetServices services;
  services.testOutput.backends = [] { return systemAudioBackends("talven-sheet-" + std::to_string(getpid())); };
  // Picks the recorder by name, so that the test plays into it and not into another device; 0 when
  // it is not listed.
  services.testOutput.chooseDevice = [recorderName](AudioOutput& out) -> uint32_t {
    for (const auto& device : out.devices().value_or(std::vector<AudioDeviceInfo>{}))
      if (device.name == recorderName) return device.id;
    return 0;
  };
  RigSheet sheet(rig, {}, services);
  sheet.show();
  QTest::mouseClick(sheet.speakerTable()->rows().at(4).test, Qt::LeftButton);
  ASSERT_TRUE(sheet.test().running()) << sheet.test().lastError().value_or(QString()).toStdString();
  // On the silent null device the recording would be empty for a reason unrelated to routing.
  ASSERT_FALSE(sheet.test().output()->isOnNullDevice());
  const int64_t channel = rig.speakers()[4].channel;
  const auto recorded = recorder.record(48000);
  // Closed before the recording is checked, so that the test signal ends even if the recording
  // failed.
  sheet.close();
  ASSERT_TRUE(recorded);
  for (size_t c = 0; c < 12; ++c) {
    SCOPED_TRACE(c + 1);
    const auto& x = (*recorded)[c];
    // The mean square of the samples. Ten times its logarithm is the RMS level in dBFS: a power of
    // 1e-6 gives -60.
    const double power = std::inner_product(x.begin(), x.end(), x.begin(), 0.0) / double(x.size());
    // The floor keeps a fully silent channel finite, at -300 dBFS, because the logarithm of 0 is
    // not.
    const double dbfs = 10.0 * std::log10(std::max(power, 1e-30));
    // Planes count from 0 and channels from 1. The tested channel must carry sound, and the other
    // eleven must stay practically silent.
    if (int64_t(c) + 1 == channel)
      EXPECT_GT(dbfs, -60.0);
    else
      EXPECT_LT(dbfs, -120.0);
  }
}

}  // namespace

}  // namespace rig_sheet_test
