// The main scene's motion preview on a hand-moved wall clock: the closed loop
// of a phase pattern, the live trail of a stateful one, and how each show and
// stop replaces the last.
#include "project/pattern_figures.h"
#include "project/pattern_store.h"
#include "scene3d/main_scene.h"
#include "scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace motion_preview_test {
namespace {

using scene3d::Node;
using scene3d::TALVENScene;

// Drives the preview without an event loop: the tests move the time and call the tick themselves,
// so the real timer never fires in between.
struct MotionPreview : ::testing::Test {
  MotionPreview() { talven.wallClock = [this] { return now_s; }; }

  // Gives null while there is no preview, which several tests rely on.
  std::shared_ptr<Node> previewNode() const {
    for (const auto& child : talven.scene->root()->children())
      if (child->name() == "__preview__") return child;
    return nullptr;
  }
  // Null when there is no preview node, when it has no geometry yet, or when its shape is not a
  // line. Fetch it again after a tick instead of keeping the pointer.
  const TALVENLineShape* line() const {
    const auto node = previewNode();
    if (!node || !node->geometry()) return nullptr;
    return std::get_if<TALVENLineShape>(&node->geometry()->shape);
  }
  // The simulation of a stateful preview sits in the same pattern store as those of the tracks,
  // under its own key.
  bool hasState() const { return talven.patterns->states().contains("__preview__"); }
  // The timer's tick, a thirtieth of a second after the last.
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      now_s += 1.0 / 30;
      talven.livePreviewTick();
    }
  }

  SceneGlobals globals;
  TALVENScene talven;
  double now_s = 1.8e9;
  PatternParams params{.radius = 1.2f, .height = 0.3f, .a = 3, .b = 2, .offX = 0.5f, .tiltX = 20, .stretchZ = 0.8f};
};

TEST_F(MotionPreview, PhasePatternShowsAClosedLoopOfItsCycleMirrored) {
  // Starts with a stateful pattern so that the phase pattern shown next has a timer and a
  // simulation to remove.
  talven.showPreview("pendulum", params);
  ASSERT_TRUE(talven.previewTimer);
  EXPECT_TRUE(talven.previewTimer->isActive());
  EXPECT_EQ(talven.previewTimer->interval(), 33);
  tick(3);
  ASSERT_TRUE(hasState());

  talven.showPreview("liss23", params);
  EXPECT_FALSE(talven.previewTimer);
  EXPECT_FALSE(hasState());
  ASSERT_TRUE(line());
  const TALVENLineShape& loop = *line();
  ASSERT_EQ(loop.vertices.size(), 128u);
  ASSERT_EQ(loop.segments.size(), 128u);
  // The last segment leads from point 127 back to 0, which closes the loop without storing the
  // first point twice.
  EXPECT_EQ(loop.segments.back(), std::make_pair(127, 0));
  PatternParams figure = params;  // the alias fixes the shape to 2 : 3
  figure.a = 2;
  figure.b = 3;
  for (int i = 0; i < 128; ++i) {
    // Phases run from 0 to 127/128, since phase 1 would repeat phase 0.
    const TALVENPosition p = patternPosition("lissajous", figure, float(i) / 128.0f);
    EXPECT_EQ(loop.vertices[size_t(i)], (TALVENVec3{-p.x, p.y, p.z})) << i;
  }
  const auto node = previewNode();
  EXPECT_DOUBLE_EQ(node->opacity(), 0.45);
  const TALVENSceneMaterial& m = node->geometry()->materials.at(0);
  EXPECT_EQ(m.diffuse, (TALVENColor{0.36, 0.88, 0.88, 1}));
  EXPECT_EQ(m.lighting, TALVENLighting::constant);
  EXPECT_TRUE(m.doubleSided);
  // Only one preview node, and the ghost-trail switch leaves it shown.
  talven.showPreview("circle", params);
  int previews = 0;
  for (const auto& child : talven.scene->root()->children()) previews += child->name() == "__preview__";
  EXPECT_EQ(previews, 1);
  talven.setGhostTrailsVisible(false);
  EXPECT_FALSE(previewNode()->hidden());
}

TEST_F(MotionPreview, LiveTrailGrowsFromTheSecondTickAndSlidesAtNinetySix) {
  talven.showPreview("lorenz", params);
  EXPECT_FALSE(previewNode());
  tick();
  ASSERT_TRUE(previewNode());
  // One point makes no line, so the first tick adds the node without geometry.
  EXPECT_FALSE(previewNode()->geometry());
  tick();
  ASSERT_TRUE(line());
  EXPECT_EQ(line()->vertices.size(), 2u);
  EXPECT_EQ(line()->segments, (std::vector<std::pair<int, int>>{{0, 1}}));
  tick(93);
  EXPECT_EQ(line()->vertices.size(), 95u);
  // The first step takes the trail from 95 to its limit of 96 points. The others stay at 96, where
  // each new point pushes out the oldest.
  for (const int more : {1, 1, 4}) {
    // Copied by value, because the tick changes the line it comes from.
    const TALVENVec3 newest = line()->vertices.back();
    tick(more);
    EXPECT_EQ(line()->vertices.size(), 96u);
    EXPECT_EQ(line()->segments.size(), 95u);  // open
    EXPECT_NE(line()->vertices.back(), newest);
  }
  // The newest point is the store's state placed by the parameters, mirrored.
  const PatternState state = talven.patterns->state("__preview__");
  const TALVENPosition placed = transformPatternPoint(state.lastPos, params);
  EXPECT_EQ(line()->vertices.back(), (TALVENVec3{-placed.x, placed.y, placed.z}));
  EXPECT_EQ(previewNode()->geometry()->materials.at(0).diffuse, (TALVENColor{0.36, 0.88, 0.88, 1}));
}

TEST_F(MotionPreview, ASecondShowRestartsTheSimulationAndALateTickRunsHalfASecond) {
  talven.showPreview("pendulum", params);
  tick(10);
  const float ran = talven.patterns->state("__preview__").phase;
  // The phase follows the simulated time, which moves in steps of 1/120 s. One step is about
  // 0.0083, so the tolerance of 0.01 covers being a single step off.
  EXPECT_NEAR(ran, 10.0 / 30, 0.01);
  talven.showPreview("pendulum", params);
  EXPECT_FALSE(hasState());
  EXPECT_FALSE(previewNode());
  tick();
  // Only the one tick since the second show counts; a simulation carried over would stand near
  // 11/30.
  EXPECT_NEAR(talven.patterns->state("__preview__").phase, 1.0 / 30, 0.01);
  ASSERT_TRUE(previewNode());
  EXPECT_FALSE(previewNode()->geometry());  // the trail started again too

  // Two seconds late: 60 steps of 1/120 s, no more.
  const float before = talven.patterns->state("__preview__").phase;
  now_s += 2;
  tick();
  EXPECT_NEAR(talven.patterns->state("__preview__").phase - before, 0.5, 1e-4);
}

TEST_F(MotionPreview, ALivePhasePatternRunsOneCycleEveryTwoSeconds) {
  // Started directly, because showPreview would draw this pattern as a still loop.
  talven.startLivePreview("circle", params);
  // The tick adds the thirtieth taken off here and so lands 0.5 s into a cycle of 2 s, at phase
  // 0.25.
  now_s = 1.8e9 + 0.5 - 1.0 / 30;  // 1.8e9 s is a whole number of cycles
  tick();
  const TALVENPosition p = patternPosition("circle", params, 0.25f);
  ASSERT_TRUE(previewNode());
  // The clock stands still for this second tick. It only supplies the second point a line needs;
  // the point checked is the first.
  talven.livePreviewTick();
  ASSERT_TRUE(line());
  EXPECT_NEAR(line()->vertices[0].x, -p.x, 1e-5);
  EXPECT_NEAR(line()->vertices[0].y, p.y, 1e-5);
  EXPECT_NEAR(line()->vertices[0].z, p.z, 1e-5);
}

TEST_F(MotionPreview, StopWithoutAPreviewChangesNothingAndStopEndsOne) {
  // Puts a track's state beside the preview's in the store, to show that stopping removes only the
  // preview's own.
  advanceStatefulPattern(*talven.patterns, "trk_1", "pendulum", params, 0, 0.1f);  // a track's own
  const PatternState track = talven.patterns->state("trk_1");
  const size_t children = talven.scene->root()->children().size();
  talven.stopPreview();
  EXPECT_EQ(talven.scene->root()->children().size(), children);
  EXPECT_FALSE(talven.previewTimer);

  talven.showPreview("pendulum", params);
  tick(2);
  talven.stopPreview();
  EXPECT_FALSE(talven.previewTimer);
  EXPECT_FALSE(hasState());
  EXPECT_FALSE(previewNode());
  EXPECT_EQ(talven.scene->root()->children().size(), children);
  EXPECT_EQ(talven.patterns->state("trk_1"), track);
  talven.livePreviewTick();  // a tick already queued does nothing
  EXPECT_FALSE(previewNode());
}

}  // namespace

}  // namespace motion_preview_test
