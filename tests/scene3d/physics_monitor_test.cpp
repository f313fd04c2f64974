// The physics monitor: the texts and colours of its cells, the room's
// figures, the bypass by Ctrl+B and from elsewhere, the banner, and the
// window in both languages (physics-monitor*.png).
#include "app/lang.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "mixer/physics.h"
#include "mixer/physics_settings.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "scene3d/physics_monitor_cells.h"
#include "scene3d/physics_monitor_view.h"
#include "scene3d/physics_table.h"
#include "support/log_capture.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace physics_monitor_test {
namespace {

// Checks the cell helpers by table and then a PhysicsMonitorView on a detached project. The view
// draws on two sources: the project for room, tracks and selection, and process-wide values for
// the bypass and the effects, so the fixture fills both. Process-wide changes made behind the
// view's back reach it when it is built or in onTick, which the tests call by hand instead of
// waiting for the timer. Since those values outlive a test, TearDown resets the ones that would
// disturb others.
TEST(PhysicsMonitorCells, NumbersShowTheirStepOrADash) {
  // Values that would round to nothing become the dash: 0.04 semitones would print as 0.0, while
  // 0.1 is shown. Delay has whole milliseconds, so 0.4 is a dash and 12.3 reads 12.
  const struct {
    QString text, expected;
  } cases[] = {
      {physmon::dopplerText(0), QStringLiteral("\u2014")},      {physmon::dopplerText(0.04), QStringLiteral("\u2014")},
      {physmon::dopplerText(0.1), QStringLiteral("+0.1 st")},   {physmon::dopplerText(-1.3), QStringLiteral("-1.3 st")},
      {physmon::delayText(0.4), QStringLiteral("\u2014")},      {physmon::delayText(12.3), QStringLiteral("12 ms")},
      {physmon::gainText(-12.1), QStringLiteral("-12.1 dB")},   {physmon::rt60Text(0.6776), QStringLiteral("0.68 s")},
      {physmon::volumeText(320), QStringLiteral("320 m\u00b3")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(PhysicsMonitorCells, GainTurnsOrangeBelowMinus12AndVioletBelowMinus24) {
  const QColor plain = QColor::fromRgbF(1, 1, 1, 0.75f), orange = QColor::fromRgbF(1.0f, 0.584f, 0.0f);
  const struct {
    double db;
    // Both limits are exclusive: -12.0 is still plain and -24.0 still orange, and the next tenth
    // below changes the colour.
    QColor colour;
  } cases[] = {{0, plain}, {-12.0, plain}, {-12.1, orange}, {-24.0, orange}, {-24.1, physmon::warnTint}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db);
    EXPECT_EQ(physmon::gainColor(c.db), c.colour);
  }
}

// A project with a 10 × 8 × 4 m "room" box and three tracks: one near, one
// selected, one outside the room; the physics of the "realistic" preset.
class PhysicsMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Language and unit are pinned because the tests compare finished texts such as "10.0 m".
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    TALVENPrefs::shared().setLengthUnit(QStringLiteral("m"));
    edit.setWorldShape("box");
    edit.setWorldSizeW(10);
    edit.setWorldSizeD(8);
    edit.setWorldSizeH(4);
    edit.setWorldMaterial("room");
    EditTracks tracks(3);
    const char* names[] = {"Violin", "Choir", "Drone"};
    for (int i = 0; i < 3; ++i) {
      tracks[size_t(i)].number = i + 1;
      tracks[size_t(i)].name = names[i];
    }
    edit.setTracks(tracks);
    edit.setSelectedID(tracks[1].id);
    // Positions are in scene units and worldScale turns them into metres: the third track's 2.0 ×
    // 5.0 is 10 m, twice the half width of the room, so it counts as outside.
    trackPositions = {{tracks[0].id, {0.2f, 0, 0.2f}}, {tracks[1].id, {0.5f, 0, -0.6f}}, {tracks[2].id, {2.0f, 0, 0}}};
    // The room is described a second time in the process-wide values; it has to match the
    // project's 10 × 8 × 4 m.
    roomShape = "box";
    roomWidthM = 10, roomDepthM = 8, roomHeightM = 4;
    worldScale = 5.0;
    worldEnabled = true;
    physicsDopplerOn = true;
    physicsDelayOn = true;
    distanceRolloff = 1.0f;
    physicsBypass = false;
  }
  void TearDown() override {
    trackPositions.clear();
    roomShape.clear();
    worldEnabled = false;
    physicsDopplerOn = false;
    physicsDelayOn = false;
    physicsBypass = false;
    // Undoes the fixed language, which one test also switches to German.
    TALVENLang::shared().setLanguage(QStringLiteral("system"));
  }

  EditProject edit{makeDetachedEditContext()};
};

TEST_F(PhysicsMonitorTest, RowsShowEachTrackInTrackOrder) {
  PhysicsMonitorView view(edit, TALVENPrefs::shared());
  const auto& rows = view.table()->rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].number, QStringLiteral("1"));
  EXPECT_EQ(rows[0].name, QStringLiteral("Violin"));
  EXPECT_EQ(rows[2].distance, QStringLiteral("10.0 m"));
  EXPECT_FALSE(rows[0].outside);
  EXPECT_EQ(rows[0].background, QColor(Qt::transparent));
  EXPECT_NEAR(rows[1].background.alphaF(), 0.18, 0.01);  // selected
  EXPECT_TRUE(rows[2].outside);                   // 10 m out in a 10 m wide room
  // rgb() ignores the alpha, so the red is checked without tying the test to its transparency.
  EXPECT_EQ(rows[2].background.rgb(), physmon::warnRed.rgb());
  for (const auto& row : rows) EXPECT_EQ(row.opacity, 1.0);
  // The view is not shown in this test; isVisibleTo tells whether the banner would appear if it
  // were.
  EXPECT_FALSE(view.banner()->isVisibleTo(&view));
  EXPECT_EQ(view.rt60Value()->text(), QStringLiteral("0.68 s"));
  // 10 × 8 × 4 = 320.
  EXPECT_EQ(view.volumeValue()->text(), QStringLiteral("320 m\u00b3"));
}

TEST_F(PhysicsMonitorTest, CtrlBBypassesAtOnceAndDimsTheRows) {
  PhysicsMonitorView view(edit, TALVENPrefs::shared());
  view.show();
  view.activateWindow();
  // Keyboard shortcuts need an active window, so the key press waits for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  LogCapture log(TALVENLogLevel::info);
  QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
  // onTick is not called between the key and these checks: the shortcut itself updates view, flag
  // and banner.
  EXPECT_TRUE(view.bypass());
  EXPECT_TRUE(physicsBypass.load());
  EXPECT_TRUE(view.banner()->isVisible());
  EXPECT_TRUE(view.inactiveNote()->isVisible());
  for (const auto& row : view.table()->rows()) EXPECT_EQ(row.opacity, 0.35);
  QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
  EXPECT_FALSE(view.bypass());
  EXPECT_FALSE(view.banner()->isVisible());
  log.finish();
  std::vector<std::string> bypassLines;
  for (const std::string& line : talvenLogLines())
    if (line.find("Physik-Bypass: ") != std::string::npos) bypassLines.push_back(line);
  // One line for each of the two key presses; a toggle that logged twice would fail here.
  EXPECT_EQ(bypassLines.size(), 2u);
}

TEST_F(PhysicsMonitorTest, ABypassSetElsewhereShowsWithinOneTick) {
  PhysicsMonitorView view(edit, TALVENPrefs::shared());
  // The interval in milliseconds, and so the longest wait for a change made elsewhere.
  EXPECT_EQ(view.tickTimer()->interval(), 100);
  physicsBypass = true;
  // The view keeps its own copy of the flag. No event loop runs between these lines, so the timer
  // cannot refresh it early.
  EXPECT_FALSE(view.bypass());
  view.onTick();
  EXPECT_TRUE(view.bypass());
}

TEST_F(PhysicsMonitorTest, EffectsAllOffShowTheBannerOverFullRows) {
  physicsDopplerOn = false;
  physicsDelayOn = false;
  // All three effects have to be off for the banner; a rolloff of 0 means that distance no longer
  // lowers the level.
  distanceRolloff = 0.0f;
  PhysicsMonitorView view(edit, TALVENPrefs::shared());
  EXPECT_TRUE(view.banner()->isVisibleTo(&view));
  // Effects that are off are not a bypass: the banner shows, but the note stays away and the rows
  // keep full opacity.
  EXPECT_FALSE(view.inactiveNote()->isVisibleTo(&view));
  for (const auto& row : view.table()->rows()) EXPECT_EQ(row.opacity, 1.0);
  // TearDown leaves the rolloff alone, so it is put back here.
  distanceRolloff = 1.0f;
}

TEST_F(PhysicsMonitorTest, WithoutRoomOrTracksTheBodySaysWhy) {
  // The tracks are still there, so the missing room alone empties the body and sets both figures
  // to zero.
  edit.setWorldShape("");
  roomShape.clear();
  PhysicsMonitorView view(edit, TALVENPrefs::shared());
  EXPECT_EQ(view.emptyText()->text(), localized(QStringLiteral("phys_needs_world")));
  EXPECT_FALSE(view.table()->isVisibleTo(&view));
  EXPECT_FALSE(view.banner()->isVisibleTo(&view));
  EXPECT_EQ(view.rt60Value()->text(), QStringLiteral("0.00 s"));
  EXPECT_EQ(view.volumeValue()->text(), QStringLiteral("0 m\u00b3"));
  edit.setWorldShape("box");
  edit.setTracks({});
  // With the room back and the tracks gone, the reason changes on a tick, not just when a view is
  // built.
  view.onTick();
  EXPECT_EQ(view.emptyText()->text(), localized(QStringLiteral("phys_no_objects")));
}

TEST_F(PhysicsMonitorTest, ScreensInBothLanguages) {
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    TALVENLang::shared().setLanguage(language);
    const QString suffix = language == QLatin1String("de") ? QStringLiteral("-de") : QString();
    // The round before ended with an empty shape, so the room is put back for the next language.
    edit.setWorldShape("box");
    physicsBypass = false;
    {
      // The inner block destroys this view before the bypass and the shape are changed for the
      // next picture.
      PhysicsMonitorView view(edit, TALVENPrefs::shared());
      view.resize(640, 460);
      testenv::saveScreen(view, QStringLiteral("physics-monitor") + suffix);
      physicsBypass = true;
      // The flag was set directly, so the view needs a tick before the picture shows the bypass.
      view.onTick();
      testenv::saveScreen(view, QStringLiteral("physics-monitor-bypass") + suffix);
    }
    physicsBypass = false;
    edit.setWorldShape("");
    PhysicsMonitorView view(edit, TALVENPrefs::shared());
    view.resize(640, 460);
    testenv::saveScreen(view, QStringLiteral("physics-monitor-no-world") + suffix);
  }
}

}  // namespace

}  // namespace physics_monitor_test
