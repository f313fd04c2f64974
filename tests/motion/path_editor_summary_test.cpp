// The path editor's summary: duration and extent texts, where the timing
// strip places its hold and travel blocks at the stage tempo, and a click on
// a block selecting its node without marking or pushing the path.
#include "app/lang.h"
#include "motion/move_target.h"
#include "motion/path_editor_strip.h"
#include "motion/path_editor_summary.h"
#include "motion/path_editor_view.h"
#include "project/edit_project.h"
#include "project/live_paths.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <memory>

namespace path_editor_summary_test {
namespace {

// Nodes with these holds and travels, in seconds unless `unit` says beats.
TALVENPath::Nodes timed(std::initializer_list<std::pair<double, double>> holdAndTravel, const char* unit = "sec") {
  // One unit serves all nodes of a call, and their places stay at the default, so a test that
  // needs an extent sets coordinates afterwards.
  TALVENPath::Nodes nodes;
  for (const auto& [hold, travel] : holdAndTravel) {
    TALVENPathNode node;
    node.hold = hold;
    node.travel = travel;
    node.unit = unit;
    nodes.push_back(node);
  }
  return nodes;
}

TEST(PathStripBlocks, BlocksFollowTheTimesAtTheStageTempo) {
  // The width is shared out by time. In "hold and travel" 1 + 2 = 3 seconds fill 600, so a second
  // is 200 wide: the hold takes 0 to 200, the travel 200 to 600. The last node's travel counts
  // only when looping; then 5 seconds make it 120 a second, and the last travel runs from 360 to
  // 600. A hold of 0 gets no block.
  const double W = 600;
  const struct {
    const char* what;
    bool loop;
    TALVENPath::Nodes nodes;
    double bpm;
    std::vector<PathStripBlock> blocks;
  } cases[] = {
      {"one node without hold", false, timed({{0, 1}}), 120, {}},
      {"hold and travel",
       false,
       timed({{1, 2}, {0, 2}}),
       120,
       {{0, false, 0, 200, "1"}, {0, true, 200, 400, "1→"}}},
      {"the loop closes with the last travel",
       true,
       timed({{1, 2}, {0, 2}}),
       120,
       {{0, false, 0, 120, "1"}, {0, true, 120, 240, "1→"}, {1, true, 360, 240, "2→"}}},
      {"beats at 120", false, timed({{2, 2}, {0, 0}}, "beats"), 120, {{0, false, 0, 300, "1"}, {0, true, 300, 300, "1→"}}},
      {"a tempo below 1 counts as 1",
       false,
       timed({{1, 1}, {0, 0}}, "beats"),
       0.25,
       {{0, false, 0, 300, "1"}, {0, true, 300, 300, "1→"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pathStripBlocks(c.loop, c.nodes, c.bpm, W), c.blocks);
  }
  // A block is drawn one pixel narrower, but never below 3, 30 high, 2 down.
  const PathStripRect wide = pathStripRect({0, false, 10, 50, "1"});
  EXPECT_EQ(wide.x, 10);
  EXPECT_EQ(wide.width, 49);
  EXPECT_EQ(wide.y, 2);
  EXPECT_EQ(wide.height, 30);
  // 0.5 less one pixel would be negative, so the lower limit of 3 applies and a very short leg can
  // still be seen and clicked.
  EXPECT_EQ(pathStripRect({0, true, 10, 0.5, "1→"}).width, 3);
  // A path that takes no time draws nothing.
  EXPECT_TRUE(pathStripBlocks(false, timed({{0, 0}, {0, 0}}), 120, W).empty());
}

class PathEditorSummaryTest : public ::testing::Test {
 protected:
  PathEditorSummaryTest() {
    EditTrack voice;
    voice.id = "A";
    edit.setTracks({voice});
    edit.setSelectedID("A");
    // The strip's width comes from the laid-out window. The click test below computes its points
    // from that width, so the view has a size and is shown before any test body runs.
    view->resize(980, 680);
    view->show();
  }
  PathEditorModel& model() { return view->model(); }
  PathSummaryView& summary() { return *view->summaryView(); }
  // Loads with the mark cleared, so that a test can tell whether something it does afterwards
  // marks the path.
  void load(bool loop, TALVENPath::Nodes nodes) {
    TALVENPath path;
    path.loop = loop;
    path.nodes = std::move(nodes);
    model().replacePath(path, QString(), false);
  }

  EditProject edit{makeDetachedEditContext()};
  TALVENLivePaths livePaths;
  TALVENMoveTarget target;
  // Declared last and so destroyed first: the view owns the model, which refers to the three
  // members above.
  std::unique_ptr<PathEditorView> view =
      std::make_unique<PathEditorView>(
        std::make_unique<PathEditorModel>(edit, livePaths, target, [](const QString&) {}));
};

TEST_F(PathEditorSummaryTest, DurationAndExtentTexts) {
  const QString duration = localized(QStringLiteral("path_duration")) + QStringLiteral(": ");
  const QString extent = localized(QStringLiteral("path_extent")) + QStringLiteral(": ");
  TALVENPath::Nodes spread = timed({{1, 2}, {0, 2}});
  // Together with the first node at the origin this gives sizes of 2.3, 1 and 0.04. The extent is
  // a distance, so y = -1 reads as 1.0, and 0.04 rounds to 0.0 at one decimal.
  spread[1].x = 2.3f;
  spread[1].y = -1;
  spread[1].z = 0.04f;
  const struct {
    const char* what;
    bool loop;
    TALVENPath::Nodes nodes;
    double bpm;
    const char* duration;
    const char* extent;
  } cases[] = {
      {"one node without hold", false, timed({{0, 1}}), 120, "00:00.000", "0.0 × 0.0 × 0.0"},
      {"no nodes", false, {}, 120, "00:00.000", "0.0 × 0.0 × 0.0"},
      {"hold and travel", false, spread, 120, "00:03.000", "2.3 × 1.0 × 0.0"},
      {"looping", true, spread, 120, "00:05.000", "2.3 × 1.0 × 0.0"},
      {"beats at 120", false, timed({{2, 0}, {0, 0}}, "beats"), 120, "00:01.000", "0.0 × 0.0 × 0.0"},
      {"minutes", false, timed({{65.25, 0}, {0, 0}}), 120, "01:05.250", "0.0 × 0.0 × 0.0"},
  };
  // Without a loop the times are 1 + 2 + 0 = 3 seconds; looping adds the last travel of 2 and
  // gives 5. Two beats at 120 take one second, and 65.25 seconds carry over into 01:05.250.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    edit.setStageBPM(c.bpm);
    load(c.loop, c.nodes);
    EXPECT_EQ(summary().durationLabel()->text(), duration + QString::fromUtf8(c.duration));
    EXPECT_EQ(summary().extentLabel()->text(), extent + QString::fromUtf8(c.extent));
  }
  // The tempo is read again when it changes.
  load(false, timed({{2, 0}, {0, 0}}, "beats"));
  // Here the tempo changes after the path is loaded, the other way round from the loop. Two beats
  // go from one second at 120 to two at 60, and the label has to follow without a new load.
  edit.setStageBPM(60);
  EXPECT_EQ(summary().durationLabel()->text(), duration + QStringLiteral("00:02.000"));
}

TEST_F(PathEditorSummaryTest, ClickingABlockSelectsItsNodeOnly) {
  load(false, timed({{1, 2}, {1, 2}, {0, 0}}));
  model().startLivePreview();
  // A copy taken after the preview began, to compare with once all the clicks are done.
  const TALVENPath live = livePaths.map().at("A");
  PathTimingStrip* strip = summary().strip();
  // Uses the strip's real width, so the computed blocks lie where the widget draws them. The last
  // node has neither hold nor travel and adds no block.
  const auto blocks = pathStripBlocks(false, model().path().nodes, edit.stageBPM(), strip->width());
  ASSERT_EQ(blocks.size(), 4u);  // 1, 1→, 2, 2→
  // Visits both blocks of node 0, then both of node 1, the travel block first each time. A travel
  // block selects the node it leaves from.
  for (const PathStripBlock& block : {blocks[1], blocks[0], blocks[3], blocks[2]}) {
    SCOPED_TRACE(block.label.toStdString());
    const PathStripRect r = pathStripRect(block);
    // Blocks start 2 down and are 30 high, so 17 is their middle; across, the point is the middle
    // of the drawn block.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(int(r.x + r.width / 2), 17));
    EXPECT_EQ(model().selected(), model().path().nodes[block.index].id);
  }
  EXPECT_FALSE(model().dirty());
  EXPECT_EQ(livePaths.map().at("A"), live);
}

}  // namespace

}  // namespace path_editor_summary_test
