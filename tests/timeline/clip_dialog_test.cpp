/*
 * Checks the rules that turn clip times into text and back, then the clip settings sheet that
 * shows such texts, driven by key presses and clicks on a real panel. The sheet tests share a
 * fixture that puts one track into a detached project; a test reshapes the track, opens the sheet
 * through the panel's model, types into fields by index and reads the outcome from the project.
 * Both groups depend on the global timecode offset, which is set before texts are formed or read.
 */
#include "timeline/clips/clip_dialog_rules.h"
#include "timeline/clips/clip_settings_sheet.h"
#include "timeline/clips/clip_time_text.h"

#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/timecode.h"
#include "support/log_capture.h"
#include "timeline/panel/timeline_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace clip_dialog_test {
namespace {

TEST(ClipTimeText, BothFormatsAt25Fps) {
  struct Case {
    bool absolute;
    double seconds, offset;
    const char* time;
    const char* frames;
  } cases[] = {
      {true, 2, 0, "00:00:02:00", "50"},
      {false, 10, 0, "10.00", "250"},
      {false, 0, 0, "0.00", "0"},
      {false, 0.5, 0, "0.50", "13"},  // 12.5 frames round away from zero
      {true, 2, 3600, "01:00:02:00", "90050"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    // The offset counts for absolute times: at 25 frames per second (3600 + 2) × 25 = 90050, while
    // the same 2 s without an offset is frame 50.
    timecodeStartOffset = c.offset;
    EXPECT_EQ(timeline::clipTimeText(c.absolute, c.seconds, "time", 25), c.time);
    EXPECT_EQ(timeline::clipTimeText(c.absolute, c.seconds, "frames", 25), c.frames);
  }
  struct Read {
    const char* text;
    bool absolute;
    const char* format;
    double offset;
    std::optional<double> seconds;
  } reads[] = {
      {"00:59:00:00", true, "time", 3600, 0},  // before the SMPTE start: 0
      {"01:00:02:00", true, "time", 3600, 2},
      {"12,5", false, "frames", 0, 0.5},
      {" 2.50 ", false, "time", 0, 2.5},
      {"abc", true, "time", 0, std::nullopt},
      {"12x", false, "frames", 0, std::nullopt},
      {"", false, "frames", 0, std::nullopt},
      // Values no file can hold read as nothing in either format.
      {"inf", false, "frames", 0, std::nullopt},
      {"1e39", false, "frames", 0, std::nullopt},
      {"1e39", false, "time", 0, std::nullopt},
      {"nan", true, "time", 0, std::nullopt},
  };
  // A comma serves as the decimal sign, so 12,5 frames reads as 12.5 / 25 = 0.5 s, and blanks
  // around a number are ignored. A stray letter voids the whole text instead of leaving the number
  // in front of it.
  for (const Read& r : reads) {
    SCOPED_TRACE(r.text);
    timecodeStartOffset = r.offset;
    EXPECT_EQ(timeline::parseClipTime(r.text, r.absolute, r.format, 25), r.seconds);
  }
  // The offset outlives the test, so it goes back to 0 for tests that run later in the same
  // process.
  timecodeStartOffset = 0;
}

// The sheet over a real panel, on a clip at 2 s of a 10 s file.
struct ClipSheetFixture : ::testing::Test {
  // Declared before the panel because members are destroyed in reverse order, and the panel's
  // model is built on this project.
  std::unique_ptr<EditProject> edit = std::make_unique<EditProject>(makeDetachedEditContext());
  std::unique_ptr<TimelinePanel> panel;

  void SetUp() override {
    timecodeStartOffset = 0;
    edit->setFps(25);
    EditTrack a;
    a.id = "a";
    a.name = "Alpha";
    a.duration = 10;
    a.startOffset = 2;
    a.fadeIn = 0.5;
    edit->setTracks({a});
    panel = std::make_unique<TimelinePanel>(std::make_unique<TimelinePanelModel>(*edit, 0.0, nullptr, true),
                                            TimelinePanelServices{});
    panel->resize(1000, 400);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  }
  const EditTrack& a() const { return edit->tracks()[0]; }
  void shape(const std::function<void(EditTrack&)>& change) {
    EditTracks tracks = edit->tracks();
    change(tracks[0]);
    edit->setTracks(tracks);
  }
  ClipSettingsSheet* open() {
    panel->model().openClipDialog(a());
    return panel->clipSheet();
  }
  // Name, start, length, content-in, fade-in, fade-out, gain.
  QLineEdit* field(int index) { return panel->clipSheet()->findChildren<QLineEdit*>()[index]; }
  // Clears the field with Delete before typing, so that an empty text really empties it: keyClicks
  // alone would send nothing and the old text would stay. The sheet must be open.
  void type(int index, const QString& text) {
    QLineEdit* line = field(index);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
  }
  void pressReturn(int index) { QTest::keyClick(field(index), Qt::Key_Return); }
};

TEST_F(ClipSheetFixture, OpensInTheFormatAndSwitchesOnlyWhatReads) {
  ASSERT_NE(open(), nullptr);
  QStringList texts;
  for (int i = 1; i < 5; ++i) texts << field(i)->text();
  EXPECT_EQ(texts, (QStringList{"00:00:02:00", "10.00", "0.00", "0.50"}));
  EXPECT_TRUE(panel->clipSheet()->windowModality() == Qt::WindowModal);
  EXPECT_EQ(panel->clipSheet()->width(), 680);
  // An unreadable start stays as typed through the switch to frames while the other fields
  // convert, 10.00 s to 250 and 0.50 s to 13. The end depends on the start, so its label shows a
  // dash.
  type(1, QStringLiteral("soon"));
  QTest::mouseClick(panel->clipSheet()->findChild<QPushButton*>(QStringLiteral("frames")), Qt::LeftButton);
  texts.clear();
  for (int i = 1; i < 5; ++i) texts << field(i)->text();
  EXPECT_EQ(texts, (QStringList{"soon", "250", "0", "13"}));
  EXPECT_EQ(panel->clipSheet()->findChild<QLabel*>(QStringLiteral("clipEnd"))->text(), QStringLiteral("\u2014"));
}

// Return applies the fields and closes the sheet, and entries out of range are pulled to a limit
// instead of refused. At least 0.05 s of clip remains: content-in 12 on a 10 s file gives 9.95,
// and with a trim end of 4 an entry of 6 gives 3.95.
TEST_F(ClipSheetFixture, ApplyFlows) {
  struct Case {
    const char* name;
    int field;
    const char* text;
    std::function<void(EditTrack&)> before;
    std::function<void(const EditTrack&)> check;
  } cases[] = {
      {"content-in past the file", 3, "12", {}, [](const EditTrack& t) { EXPECT_NEAR(t.trimStart, 9.95, 1e-9); }},
      {"length 0", 2, "0", {}, [](const EditTrack& t) { EXPECT_NEAR(t.trimEnd, 0.05, 1e-9); }},
      {"gain 1,7", 6, "1,7", {}, [](const EditTrack& t) { EXPECT_EQ(t.volume, 1.0f); }},
      {"gain -2", 6, "-2", {}, [](const EditTrack& t) { EXPECT_EQ(t.volume, 0.0f); }},
      {"untouched", 0, "Alpha",
       [](EditTrack& t) {
         // Applying writes back what the fields show: 2.013 s appears as frame 50, thus 2.0 s, and
         // 3.14159 s appears as 3.14.
         t.startOffset = 2.013;
         t.trimEnd = 3.14159;
       },
       [](const EditTrack& t) {
         EXPECT_NEAR(t.startOffset, 2.0, 1e-9);
         EXPECT_NEAR(t.trimEnd, 3.14, 1e-9);
       }},
      {"content-in past the old trim end", 3, "6",
       [](EditTrack& t) { t.trimEnd = 4; },
       [](const EditTrack& t) { EXPECT_NEAR(t.trimStart, 3.95, 1e-9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one project, so start, trims and gain are reset first and the case's own
    // change comes last. A gain of 0.5 differs from both limits, so a gain case can't pass on a
    // value left unchanged.
    shape([&](EditTrack& t) {
      t.startOffset = 2;
      t.trimStart = t.trimEnd = 0;
      t.volume = 0.5f;
      if (c.before) c.before(t);
    });
    open();
    type(c.field, QString::fromUtf8(c.text));
    pressReturn(c.field);
    EXPECT_FALSE(panel->model().showClip());
    c.check(a());
  }
}

TEST_F(ClipSheetFixture, ATextThatDoesNotReadBlocksTheApply) {
  for (const int index : {1, 2, 6}) {
    SCOPED_TRACE(index);
    open();
    type(index, index == 6 ? QString() : QStringLiteral("later"));
    // Log and spy start once the sheet is open, so they record just what the click on Apply
    // causes.
    LogCapture log;
    QSignalSpy writes(edit.get(), &EditProject::tracksChanged);
    QTest::mouseClick(panel->clipSheet()->findChild<QPushButton*>(QStringLiteral("apply")), Qt::LeftButton);
    EXPECT_TRUE(panel->model().showClip());
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(writes.size(), 0);
    QTest::keyClick(field(0), Qt::Key_Escape);
    EXPECT_FALSE(panel->model().showClip());
  }
}

TEST_F(ClipSheetFixture, TheLogLineNamesWhatWasRead) {
  shape([](EditTrack& t) { t.trimStart = 1; t.trimEnd = 4.5; });
  open();
  LogCapture log;
  pressReturn(1);
  ASSERT_FALSE(log.messages().empty());
  EXPECT_EQ(log.messages().front(),
            "ClipDialog: Alpha start=2.0 len=3.5 cin=1.0 dur=10.0 trimStart=1.0 trimEnd=4.5 clipLen=3.5 fmt=time");
}

TEST_F(ClipSheetFixture, FillButtonsAndLockedRows) {
  edit->setMarkerTime(1.0);
  open();
  type(3, QStringLiteral("3"));
  // Found by position among the sheet's buttons, so a button added ahead of them shifts both
  // indexes. The typed content-in counts before it is applied: 10 - 3 = 7 s.
  QTest::mouseClick(panel->clipSheet()->findChildren<QPushButton*>()[5], Qt::LeftButton);  // full source
  EXPECT_EQ(field(2)->text(), QStringLiteral("7.00"));
  // The marker at 1 s lies before the clip's start at 2 s, so the length would be -1 s and becomes
  // the least length, 0.05 s.
  QTest::mouseClick(panel->clipSheet()->findChildren<QPushButton*>()[6], Qt::LeftButton);  // to the marker, before the start
  EXPECT_EQ(field(2)->text(), QStringLiteral("0.05"));
  panel->clipSheet()->findChild<QCheckBox*>(QStringLiteral("clipLock"))->click();
  EXPECT_FALSE(field(1)->isEnabled());
  EXPECT_FALSE(field(4)->isEnabled());
  EXPECT_TRUE(field(0)->isEnabled());
  EXPECT_TRUE(field(6)->isEnabled());
}

}  // namespace

}  // namespace clip_dialog_test
