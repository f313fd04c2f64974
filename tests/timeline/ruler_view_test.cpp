// The ruler, the lines over the lanes and the marker and colour sheets driven
// by real mouse and key events offscreen, checked on the project and the
// panel's fields.
#include "app/color_grid.h"
#include "app/iso_time_field.h"
#include "app/value_field.h"
#include "core/player_queries.h"
#include "core/player_state.h"
#include "mixer/transport.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/test_env.h"
#include "timeline/panel/timeline_panel.h"
#include "timeline/panel/timeline_rows.h"
#include "timeline/panel/timeline_toolbar.h"
#include "timeline/ruler/colour_sheet.h"
#include "timeline/ruler/lane_overlay.h"
#include "timeline/ruler/marker_sheet.h"
#include "timeline/ruler/timeline_ruler.h"
#include "timeline/ruler/timeline_sheets.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace ruler_view_test {
namespace {

// A double click as the window system delivers it: a click, then the second
// press as a double click, then its release.
void doubleClick(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

struct RulerFixture : ::testing::Test {
  std::unique_ptr<EditProject> edit = std::make_unique<EditProject>(makeDetachedEditContext());
  std::vector<double> seeks;
  std::unique_ptr<TimelinePanel> panel;

  void SetUp() override {
    snapMode = "frames";
    timelineLoopOn = false;
    timelineLoopStart = timelineLoopEnd = 0;
    transportTime = 0;
    scrubTime = -1;
    EditTrack track;
    track.id = "t0";
    track.name = "Track";
    track.type = "spatial_object";
    track.duration = 30;
    edit->setTracks({track});
    edit->setFps(25);
    panel = makePanel(true);
  }
  void TearDown() override { panel.reset(); }

  std::unique_ptr<TimelinePanel> makePanel(bool withSeek) {
    auto made = std::make_unique<TimelinePanel>(
        std::make_unique<TimelinePanelModel>(
            *edit, 0.0, withSeek ? std::function<void(double)>([this](double t) { seeks.push_back(t); }) : nullptr, true),
        TimelinePanelServices{.isPlaying = [] { return false; }, .publishLoop = [] {}});
    made->resize(1200, 420);
    made->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
    return made;
  }
  TimelinePanelModel& model() { return panel->model(); }
  TimelineRuler* ruler() { return panel->ruler(); }
  void setMarkers(std::initializer_list<std::pair<double, std::string>> markers) {
    EditMarkers list;
    for (const auto& [time, name] : markers) list.push_back({.time = time, .name = name});
    edit->setMarkers(list);
  }
  static void drag(QWidget* widget, QPoint from, QPoint to) {
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    const QPoint step = (to - from) / 4;
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(widget, i == 4 ? to : from + step * i);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
  }
  TimelineMarkerSheet* markerSheet() { return panel->sheets()->markerSheet(); }
  TimelineColorSheet* colourSheet() { return panel->sheets()->colourSheet(); }
};

TEST_F(RulerFixture, ClicksDoubleClicksAndDragsMoveTheMarkerTime) {
  // 20 points a second: x 101 is 5.05 s, 5.04 after the 25 fps snap.
  QTest::mouseClick(ruler(), Qt::LeftButton, {}, QPoint(101, 18));
  EXPECT_DOUBLE_EQ(edit->markerTime(), 5.04);
  EXPECT_TRUE(seeks.empty());
  doubleClick(ruler(), QPoint(201, 18));
  EXPECT_DOUBLE_EQ(edit->markerTime(), 10.04);
  EXPECT_EQ(seeks, std::vector<double>{10.04});  // the snapped time

  // Each change of a drag moves it; one point of movement is no drag.
  drag(ruler(), {40, 18}, {300, 18});
  EXPECT_DOUBLE_EQ(edit->markerTime(), 15);
  QTest::mousePress(ruler(), Qt::LeftButton, {}, QPoint(60, 18));
  QTest::mouseMove(ruler(), QPoint(61, 18));
  EXPECT_DOUBLE_EQ(edit->markerTime(), 15);
  QTest::mouseRelease(ruler(), Qt::LeftButton, {}, QPoint(61, 18));
  EXPECT_DOUBLE_EQ(edit->markerTime(), 3.04);

  panel = makePanel(false);  // without a seek only the marker time moves
  doubleClick(ruler(), QPoint(81, 18));
  EXPECT_DOUBLE_EQ(edit->markerTime(), 4.04);
  EXPECT_EQ(seeks.size(), 1u);
}

TEST_F(RulerFixture, FlagsGoToEditAndDelete) {
  setMarkers({{12.33, "Verse"}, {20, "Chorus"}});
  const QPoint verse = ruler()->flagRect(0).center().toPoint();
  QTest::mouseClick(ruler(), Qt::LeftButton, {}, verse);
  EXPECT_DOUBLE_EQ(edit->markerTime(), 12.32);  // snapped to the frame
  EXPECT_EQ(seeks, std::vector<double>{12.33});  // the marker's own time

  doubleClick(ruler(), ruler()->flagRect(1).center().toPoint());
  EXPECT_TRUE(model().showMarkerSheet());
  EXPECT_EQ(model().editMarkerID, edit->markers()[1].id);
  EXPECT_EQ(model().newMarkerName, "Chorus");
  EXPECT_DOUBLE_EQ(model().editMarkerTime, 20);
  ASSERT_TRUE(markerSheet());
  EXPECT_EQ(markerSheet()->nameField()->text(), "Chorus");
  ASSERT_TRUE(markerSheet()->deleteButton());
  QTest::mouseClick(markerSheet()->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(model().showMarkerSheet());

  // The menu's last item deletes; the flag and its lane line go at once.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    menu->actions().last()->trigger();
    menu->close();
  });
  const QPoint chorus = ruler()->flagRect(1).center().toPoint();
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, chorus, ruler()->mapToGlobal(chorus));
  QApplication::sendEvent(ruler(), &menuEvent);
  ASSERT_EQ(edit->markers().size(), 1u);
  EXPECT_EQ(edit->markers()[0].name, "Verse");
}

TEST_F(RulerFixture, LoopHandlesShowOnlyWhileTheLoopIsOnAndMoveItsEnds) {
  model().setLoop({.on = false, .start = 2, .end = 6});
  const QPoint endHandle = ruler()->loopHandleRect(true).center().toPoint();
  QTest::mouseClick(ruler(), Qt::LeftButton, {}, endHandle);
  EXPECT_DOUBLE_EQ(edit->markerTime(), 6);  // no handle: the click moves the marker time

  model().setLoop({.on = true, .start = 2, .end = 6});
  drag(ruler(), endHandle, {200, 11});
  EXPECT_DOUBLE_EQ(model().loop().end, 10);
  EXPECT_DOUBLE_EQ(timelineLoopEnd, 10);
  drag(ruler(), ruler()->loopHandleRect(false).center().toPoint(), {-30, 11});
  EXPECT_DOUBLE_EQ(model().loop().start, 0);
  EXPECT_DOUBLE_EQ(edit->markerTime(), 6);  // handle drags leave the marker time alone

  model().setLoop({.on = true, .start = 2, .end = 0});  // open end: at the project's end
  EXPECT_DOUBLE_EQ(ruler()->loopHandleRect(true).center().x(), 600);
}

TEST_F(RulerFixture, LinesOverTheLanesTakeNoClicksAndThePlayheadShowsPastZero) {
  model().setLoop({.on = true, .start = 1, .end = 20});
  TimelineLaneOverlay* overlay = panel->laneOverlay();
  QWidget* lanes = overlay->parentWidget();
  EXPECT_EQ(overlay->geometry(), lanes->rect());
  EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
  // A row added later still lies under the overlay, and a point in the loop band finds the row.
  auto* row = new QWidget(lanes);
  row->setGeometry(0, 0, 600, 40);
  row->show();
  EXPECT_EQ(lanes->childAt(100, 20), row);
  EXPECT_EQ(lanes->children().last(), overlay);

  panel->movePlayhead();
  EXPECT_FALSE(overlay->playheadLine()->isVisible());
  transportTime = 2.5;
  panel->movePlayhead();
  EXPECT_TRUE(overlay->playheadLine()->isVisible());
  EXPECT_EQ(overlay->playheadLine()->x(), 50);
  scrubTime = 4;  // a scrub under way leads
  panel->movePlayhead();
  EXPECT_EQ(overlay->playheadLine()->x(), 80);
}

TEST_F(RulerFixture, MarkerSheetAddsRenamesAndClosesClean) {
  setMarkers({{5, "Old"}});
  edit->moveMarkerTime(8);
  // The add sheet ignores a typed time and renames a marker within 0.05 s.
  model().addMarker();
  ASSERT_TRUE(markerSheet());
  QLineEdit* time = markerSheet()->timeField()->field();
  time->setFocus();
  time->selectAll();
  QTest::keyClicks(time, "00:00:03:00");
  QTest::keyClick(time, Qt::Key_Return);
  QTest::mouseClick(markerSheet()->okButton(), Qt::LeftButton);  // empty name: stays open
  EXPECT_TRUE(model().showMarkerSheet());
  QTest::keyClicks(markerSheet()->nameField(), "Bridge");
  QTest::keyClick(markerSheet()->nameField(), Qt::Key_Return);
  EXPECT_FALSE(model().showMarkerSheet());
  ASSERT_EQ(edit->markers().size(), 2u);
  EXPECT_DOUBLE_EQ(edit->markers()[1].time, 8);
  edit->moveMarkerTime(8.04);
  model().addMarker();
  QTest::keyClicks(markerSheet()->nameField(), "Outro");
  QTest::mouseClick(markerSheet()->okButton(), Qt::LeftButton);
  ASSERT_EQ(edit->markers().size(), 2u);
  EXPECT_EQ(edit->markers()[1].name, "Outro");

  // Renaming keeps the (snapped) time, gives a new id and puts the marker time back.
  const std::string oldId = edit->markers()[0].id;
  doubleClick(ruler(), ruler()->flagRect(0).center().toPoint());
  ASSERT_TRUE(markerSheet());
  markerSheet()->nameField()->selectAll();
  QTest::keyClicks(markerSheet()->nameField(), "Intro");
  QTest::mouseClick(markerSheet()->okButton(), Qt::LeftButton);
  ASSERT_EQ(edit->markers().size(), 2u);
  EXPECT_EQ(edit->markers()[0].name, "Intro");
  EXPECT_DOUBLE_EQ(edit->markers()[0].time, 5);
  EXPECT_NE(edit->markers()[0].id, oldId);
  EXPECT_DOUBLE_EQ(edit->markerTime(), 5);  // the double click moved it there

  // Escape cancels an edit; the toolbar's add button then opens a clean add sheet.
  doubleClick(ruler(), ruler()->flagRect(1).center().toPoint());
  ASSERT_TRUE(markerSheet());
  QTest::keyClick(markerSheet(), Qt::Key_Escape);
  EXPECT_FALSE(model().showMarkerSheet());
  EXPECT_FALSE(model().editMarkerID);
  EXPECT_TRUE(model().newMarkerName.empty());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !markerSheet(); }, 5000));
  model().setShowMarkerSheet(true);
  ASSERT_TRUE(markerSheet());
  EXPECT_FALSE(markerSheet()->deleteButton());
  EXPECT_TRUE(markerSheet()->nameField()->text().isEmpty());
  QTest::keyClick(markerSheet(), Qt::Key_Escape);

  // The edit sheet's delete removes the marker.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !markerSheet(); }, 5000));
  doubleClick(ruler(), ruler()->flagRect(0).center().toPoint());
  QTest::mouseClick(markerSheet()->deleteButton(), Qt::LeftButton);
  ASSERT_EQ(edit->markers().size(), 1u);
  EXPECT_EQ(edit->markers()[0].name, "Outro");
}

TEST_F(RulerFixture, ColourSheetStoresUpperCaseOrAutomatic) {
  model().colorID = "t0";
  edit->setTrackColor("t0", "#aabbcc");
  model().setShowColor(true);
  ASSERT_TRUE(colourSheet());
  EXPECT_EQ(colourSheet()->grid()->current(), "#AABBCC");
  // The first swatch.
  TALVENColorGrid* grid = colourSheet()->grid();
  QWidget* swatch = grid->childAt(3, 3);
  ASSERT_TRUE(swatch);
  QTest::mouseClick(swatch, Qt::LeftButton);
  EXPECT_FALSE(model().showColor());
  const std::string picked = edit->tracks()[0].color;
  EXPECT_FALSE(picked.empty());
  EXPECT_EQ(QString::fromStdString(picked), QString::fromStdString(picked).toUpper());

  ASSERT_TRUE(testenv::processEventsUntil([&] { return !colourSheet(); }, 5000));
  model().setShowColor(true);
  QTest::mouseClick(colourSheet()->autoButton(), Qt::LeftButton);
  EXPECT_EQ(edit->tracks()[0].color, "");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !colourSheet(); }, 5000));
  model().setShowColor(true);
  QTest::keyClick(colourSheet(), Qt::Key_Escape);
  EXPECT_FALSE(model().showColor());
  EXPECT_EQ(edit->tracks()[0].color, "");
}

}  // namespace

}  // namespace ruler_view_test
