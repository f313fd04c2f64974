// The header column and the automation lanes driven by real mouse events
// offscreen, checked on the project, the panel's fields and what is shown.
#include "core/player_state.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/test_env.h"
#include "timeline/headers/lane_toggle_row.h"
#include "timeline/headers/track_header_row.h"
#include "timeline/lanes/automation_lane.h"
#include "timeline/lanes/track_stack.h"
#include "timeline/panel/timeline_panel.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace headers_lanes_view_test {
namespace {

// A double click as the window system delivers it: a click, then the second
// press as a double click, then its release.
void doubleClick(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

using Part = TimelineTrackHeaderRow::Part;

struct HeaderFixture : ::testing::Test {
  std::unique_ptr<EditProject> edit = std::make_unique<EditProject>(makeDetachedEditContext());
  std::unique_ptr<TimelinePanel> panel;

  void SetUp() override {
    EditTrack object;
    object.id = "obj";
    object.name = "Voice";
    object.type = "spatial_object";
    object.number = 1;
    object.duration = 30;
    EditTrack bed;
    bed.id = "bed";
    bed.name = "Ambience";
    bed.type = "bed";
    bed.duration = 30;
    edit->setTracks({object, bed});
    panel = std::make_unique<TimelinePanel>(std::make_unique<TimelinePanelModel>(*edit, 0.0, nullptr, true),
                                            TimelinePanelServices{.isPlaying = [] { return false; }, .publishLoop = [] {}});
    panel->resize(1200, 600);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  }
  TimelinePanelModel& model() { return panel->model(); }
  TimelineTrackHeaderRow* header(const std::string& id) {
    return qobject_cast<TimelineTrackHeaderRow*>(panel->headers()->mainRow(id));
  }
  std::vector<TimelineLaneToggleRow*> toggles(const std::string& id) {
    std::vector<TimelineLaneToggleRow*> rows;
    for (QWidget* row : panel->headers()->laneRows(id)) rows.push_back(qobject_cast<TimelineLaneToggleRow*>(row));
    return rows;
  }
  void click(const std::string& id, Part part) {
    TimelineTrackHeaderRow* row = header(id);
    ASSERT_TRUE(row);
    const QRectF rect = row->partRect(part);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(row, Qt::LeftButton, {}, rect.center().toPoint());
  }
  const EditTrack& track(size_t i) { return edit->tracks()[i]; }
};

TEST_F(HeaderFixture, ChevronBadgeNameAndFlags) {
  click("obj", Part::chevron);
  EXPECT_TRUE(model().expanded().contains("obj"));
  ASSERT_EQ(toggles("obj").size(), 4u);
  // The lanes column shows the same lanes, level with the toggle rows.
  const std::vector<QWidget*> lanes = panel->lanes()->laneRows("obj");
  ASSERT_EQ(lanes.size(), 4u);
  EXPECT_EQ(qobject_cast<TimelineAutomationLane*>(lanes[2])->lane(), "z");
  EXPECT_EQ(lanes[2]->geometry().top(), toggles("obj")[2]->geometry().top());
  EXPECT_EQ(header("bed")->y(), panel->lanes()->mainRow("bed")->y());
  click("obj", Part::chevron);
  EXPECT_FALSE(model().expanded().contains("obj"));
  EXPECT_TRUE(toggles("obj").empty());

  click("obj", Part::badge);
  EXPECT_EQ(edit->selectedID(), "obj");
  click("bed", Part::name);
  EXPECT_EQ(edit->selectedID(), "bed");
  EXPECT_TRUE(model().expanded().empty());  // selecting does not expand

  click("obj", Part::mute);
  click("obj", Part::solo);
  EXPECT_TRUE(track(0).muted);
  EXPECT_TRUE(track(0).solo);
  EXPECT_EQ(edit->selectedID(), "bed");  // M and S do not select
  click("obj", Part::mute);
  EXPECT_FALSE(track(0).muted);
}

TEST_F(HeaderFixture, BedTracksAndModesAndLaneToggles) {
  // A bed track: no motion badge, no mode menu, one vol row on each side.
  EXPECT_TRUE(header("bed")->partRect(Part::motion).isEmpty());
  EXPECT_TRUE(header("bed")->partRect(Part::mode).isEmpty());
  click("bed", Part::chevron);
  ASSERT_EQ(toggles("bed").size(), 1u);
  ASSERT_EQ(panel->lanes()->laneRows("bed").size(), 1u);
  EXPECT_EQ(qobject_cast<TimelineAutomationLane*>(panel->lanes()->laneRows("bed")[0])->lane(), "vol");

  TimelineLaneToggleRow* vol = toggles("bed")[0];
  QTest::mouseClick(vol, Qt::LeftButton, {}, vol->dotRect().center().toPoint());
  EXPECT_FALSE(track(1).laneVolOn);
  click("obj", Part::chevron);
  TimelineLaneToggleRow* y = toggles("obj")[1];
  QTest::mouseClick(y, Qt::LeftButton, {}, y->dotRect().center().toPoint());
  EXPECT_FALSE(track(0).laneYOn);
  EXPECT_TRUE(track(0).laneXOn);
  EXPECT_TRUE(track(0).laneVolOn);
  EXPECT_EQ(panel->lanes()->laneRows("obj").size(), 4u);  // the lane stays
  // The label is no control.
  TimelineLaneToggleRow* x = toggles("obj")[0];
  QTest::mouseClick(x, Qt::LeftButton, {}, x->labelRect().center().toPoint());
  EXPECT_TRUE(track(0).laneXOn);

  // "write" shows; the menu still offers only Off and Read.
  edit->setTrackAutomationMode("obj", "write");
  click("obj", Part::mode);
  QMenu* menu = header("obj")->modeMenu();
  ASSERT_TRUE(menu);
  QStringList offered;
  for (QAction* action : menu->actions()) offered << action->text();
  EXPECT_EQ(offered, (QStringList{"Off", "Read"}));
  EXPECT_EQ(track(0).automationMode, "write");
  menu->actions().first()->trigger();
  menu->close();
  EXPECT_EQ(track(0).automationMode, "off");
}

TEST_F(HeaderFixture, HeaderRowsFollowTheLaneHeight) {
  model().setLaneH(20);
  EXPECT_EQ(header("obj")->height(), 22);
  model().setLaneH(40);
  EXPECT_EQ(header("obj")->height(), 28);
}

struct LaneFixture : ::testing::Test {
  std::unique_ptr<EditProject> edit = std::make_unique<EditProject>(makeDetachedEditContext());
  std::unique_ptr<TimelinePanelModel> model;
  std::unique_ptr<TimelineAutomationLane> lane;

  void SetUp() override {
    snapMode = "marker";  // the lanes keep to their own 0.1 s raster
    EditTrack object;
    object.id = "obj";
    object.type = "spatial_object";
    object.duration = 30;
    edit->setTracks({object});
    model = std::make_unique<TimelinePanelModel>(*edit, 0.0, nullptr, true);
    lane = std::make_unique<TimelineAutomationLane>(*model, "obj", "x");
    lane->resize(800, 40);
    lane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lane.get()));
  }
  void TearDown() override { snapMode = "frames"; }
  const Lane& points() { return edit->tracks()[0].laneX; }
  void drag(QPoint from, std::initializer_list<QPoint> through) {
    QTest::mousePress(lane.get(), Qt::LeftButton, {}, from);
    QPoint last = from;
    for (QPoint p : through) {
      QTest::mouseMove(lane.get(), p);
      last = p;
    }
    QTest::mouseRelease(lane.get(), Qt::LeftButton, {}, last);
  }
};

TEST_F(LaneFixture, ClicksAddHandlesMoveAndDoubleClicksDelete) {
  QTest::mouseClick(lane.get(), Qt::LeftButton, {}, QPoint(100, 20));  // 20 pps: 5.0 s, value 0
  ASSERT_EQ(points().size(), 1u);
  EXPECT_DOUBLE_EQ(points()[0].time, 5.0);
  EXPECT_FLOAT_EQ(points()[0].value, 0);
  QTest::mouseClick(lane.get(), Qt::LeftButton, {}, QPoint(200, 0));
  ASSERT_EQ(points().size(), 2u);
  EXPECT_FLOAT_EQ(points()[1].value, 5);
  // A single click on a handle adds nothing.
  QTest::mouseClick(lane.get(), Qt::LeftButton, {}, QPoint(100, 20));
  EXPECT_EQ(points().size(), 2u);

  // Dragged past its neighbour, the point keeps following the pointer.
  const std::string first = points()[0].id;
  drag({100, 20}, {{101, 20}, {300, 30}, {320, 10}});
  ASSERT_EQ(points().size(), 2u);
  EXPECT_EQ(points()[1].id, first);
  EXPECT_DOUBLE_EQ(points()[1].time, 16.0);
  EXPECT_FLOAT_EQ(points()[1].value, 2.5f);
  EXPECT_FALSE(model->drag.dragBP);
  // Beyond the top and left of 0: 5 at 0 s.
  drag({320, 10}, {{322, 10}, {-40, -30}});
  EXPECT_EQ(points()[0].id, first);
  EXPECT_DOUBLE_EQ(points()[0].time, 0);
  EXPECT_FLOAT_EQ(points()[0].value, 5);

  // A click on a value label adds a point beneath it.
  const QRectF label = lane->labelRect(points()[1]);
  QTest::mouseClick(lane.get(), Qt::LeftButton, {}, label.center().toPoint());
  EXPECT_EQ(points().size(), 3u);

  // (A point at 0, 0 would be the widget's centre to QTest.)
  const std::string second = points()[1].id;
  doubleClick(lane.get(), lane->handleRect(points()[1]).center().toPoint());
  ASSERT_EQ(points().size(), 2u);
  EXPECT_EQ(points()[0].id, first);
  EXPECT_NE(points()[1].id, second);
}

TEST_F(LaneFixture, LabelsShowTheTimeWhileDraggedAndStayInTheLane) {
  edit->addLanePoint("obj", "x", 2, -5);
  const Breakpoint& point = points()[0];
  EXPECT_EQ(lane->labelText(point), "-5.00 m");
  EXPECT_DOUBLE_EQ(lane->labelRect(point).top(), 22);
  EXPECT_DOUBLE_EQ(lane->handleRect(point).center().y(), 40);
  model->drag.dragBP = point.id;
  EXPECT_TRUE(lane->labelText(point).endsWith("  -5.00 m"));
  EXPECT_GT(lane->labelText(point).size(), 12);
}

}  // namespace

}  // namespace headers_lanes_view_test
