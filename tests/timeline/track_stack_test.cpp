/*
 * These tests check how timeline tracks become rows: first the computation of a track's main row
 * and lanes, then a shown panel whose header column and lanes column must place those rows alike.
 * Changes go in through the panel's model (expanding) or the project (renaming, deleting), and the
 * result is read back as row positions and widget pointers from the two stacks. Positions are
 * compared with sums of row heights, so a changed height shifts each expected number after it. The
 * panel has to be exposed before rows are read.
 */
#include "timeline/lanes/track_block_layout.h"
#include "timeline/lanes/track_stack.h"
#include "timeline/panel/timeline_panel.h"
#include "project/edit_context.h"
#include "project/edit_project.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace track_stack_test {
namespace {

EditTrack makeTrack(const std::string& id, const std::string& type) {
  EditTrack track;
  track.id = id;
  track.name = id;
  track.type = type;
  track.duration = 10;
  return track;
}

TEST(TrackBlockLayout, MainRowThenTheTracksLanesWhileExpanded) {
  struct Case {
    std::string type;
    double laneH;
    bool expanded;
    // The expected heights fit 0.7 of the lane height, rounded: 44 gives 30.8 and so 31, 120 gives
    // 84.
    double mainH;
    std::vector<std::string> lanes;
  } cases[] = {
      {"spatial_object", 44, false, 31, {}},
      {"spatial_object", 44, true, 31, {"x", "y", "z", "vol"}},
      {"bed", 44, true, 31, {"vol"}},
      {"stage", 26, true, 22, {"vol"}},            // 18.2 rounds to 18, raised to 22
      {"spatial_object", 120, false, 84, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + std::to_string(c.laneH));
    const timeline::TrackBlockRows rows = timeline::trackBlockRows(makeTrack("a", c.type), c.laneH, c.expanded);
    EXPECT_EQ(rows.mainRowH, c.mainH);
    EXPECT_EQ(rows.lanes, c.lanes);
    // With four lanes of 44 under a main row of 31 the block is 207 high, the y at which the next
    // track starts in the stack test below.
    EXPECT_EQ(rows.height(), c.mainH + static_cast<double>(c.lanes.size()) * c.laneH);
  }
}

// Header rows and lane rows sit level, follow the expanded set, and a row
// outlives edits of its own track.
TEST(TrackStack, BothColumnsStayLevelAndKeepTheirRows) {
  EditProject edit(makeDetachedEditContext());
  edit.setTracks({makeTrack("o", "spatial_object"), makeTrack("b", "bed"), makeTrack("s", "stage")});
  TimelinePanel panel(std::make_unique<TimelinePanelModel>(edit, 0.0, nullptr, true), {});
  panel.resize(1000, 500);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  panel.model().setExpanded("o", true);
  panel.model().setExpanded("b", true);

  // The main row's y comes first, then those of the lanes. The main row is dereferenced unchecked,
  // so the id must belong to a track that has a row.
  const auto tops = [](TimelineTrackStack* stack, const std::string& id) {
    std::vector<int> ys{stack->mainRow(id)->y()};
    for (QWidget* row : stack->laneRows(id)) ys.push_back(row->y());
    return ys;
  };
  // laneH 44: rows 31; "o" has 4 lanes, "b" one.
  EXPECT_EQ(tops(panel.lanes(), "o"), (std::vector<int>{0, 31, 75, 119, 163}));
  // The block of "o" ends at 31 + 4 * 44 = 207. "b" adds its main row, 238, and one lane, 282,
  // where "s" starts; its 31 make the total of 313.
  EXPECT_EQ(tops(panel.lanes(), "b"), (std::vector<int>{207, 238}));
  EXPECT_EQ(tops(panel.lanes(), "s"), (std::vector<int>{282}));
  for (const char* id : {"o", "b", "s"}) EXPECT_EQ(tops(panel.headers(), id), tops(panel.lanes(), id)) << id;
  EXPECT_EQ(panel.lanes()->rowsHeight(), 313);

  // A QPointer turns null when its widget is destroyed, so it can show both that the row was kept
  // and, later, that it is gone.
  QPointer<QWidget> row = panel.lanes()->mainRow("s");
  edit.renameTrack("s", "renamed");
  panel.model().setExpanded("o", false);
  EXPECT_EQ(panel.lanes()->mainRow("s"), row.data());
  // Collapsing "o" takes away four lanes, 176 pixels, so "s" moves up from 282 to 106 while
  // staying the same widget.
  EXPECT_EQ(tops(panel.lanes(), "s"), (std::vector<int>{282 - 4 * 44}));
  EXPECT_TRUE(panel.lanes()->laneRows("o").empty());

  edit.deleteTrack("s");
  EXPECT_EQ(panel.lanes()->mainRow("s"), nullptr);
  // The stack has already let go of the row, but a widget deleted with deleteLater lives until its
  // deferred delete event is delivered, so that event is sent by hand here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(row.isNull());
}

// A long project has rows only near the view: scrolling makes the rows coming
// near and drops those going far, both columns level, and a row being dragged
// stays while it scrolls away.
TEST(TrackStack, RowsExistOnlyNearTheView) {
  EditProject edit(makeDetachedEditContext());
  EditTracks tracks;
  for (int i = 0; i < 300; ++i) tracks.push_back(makeTrack("t" + std::to_string(i), "spatial_object"));
  edit.setTracks(std::move(tracks));
  TimelinePanel panel(std::make_unique<TimelinePanelModel>(edit, 0.0, nullptr, true), {});
  panel.resize(1000, 500);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  const auto made = [&](TimelineTrackStack* stack) {
    int count = 0;
    for (int i = 0; i < 300; ++i) count += stack->mainRow("t" + std::to_string(i)) != nullptr;
    return count;
  };
  EXPECT_GT(made(panel.lanes()), 0);
  // 300 collapsed rows of 31 are 9300 pixels in a panel 500 high, so about 16 fit in view. The
  // bound of 100 leaves room for rows made ahead around it.
  EXPECT_LT(made(panel.lanes()), 100);
  ASSERT_NE(panel.lanes()->mainRow("t0"), nullptr);
  EXPECT_EQ(panel.lanes()->mainRow("t299"), nullptr);

  QPointer<QWidget> dragged = panel.lanes()->mainRow("t0");
  // The press has no release yet, so the row counts as held during the scrolling that follows.
  QTest::mousePress(dragged, Qt::LeftButton, {}, QPoint(40, 10));
  QScrollBar* bar = panel.lanesArea()->verticalScrollBar();
  bar->setValue(bar->maximum());
  for (TimelineTrackStack* stack : {panel.lanes(), panel.headers()}) {
    QWidget* last = stack->mainRow("t299");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->y(), 299 * 31);  // laneH 44: rows of 31
    EXPECT_LT(made(stack), 100);
    // Row 100 would lie at y 3100, far from both ends of the scroll range.
    EXPECT_EQ(stack->mainRow("t100"), nullptr);
  }
  EXPECT_EQ(panel.lanes()->mainRow("t0"), dragged.data());
  QTest::mouseRelease(dragged, Qt::LeftButton, {}, QPoint(40, 10));
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();  // the click may have given it the focus
  // A scroll bar reports a change only when its value differs, and it already stands at the
  // maximum. Stepping back by one and forward again makes the stack look at its rows once more
  // after the release.
  bar->setValue(bar->maximum() - 1);
  bar->setValue(bar->maximum());
  EXPECT_EQ(panel.lanes()->mainRow("t0"), nullptr);
}

}  // namespace

}  // namespace track_stack_test
