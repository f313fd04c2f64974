// The scene every exporter reads moves as the studio moves its objects: the
// trajectories of objects on a pattern, a live path, a stateful pattern and
// LFO routes, judged against the positions the motion driver itself sends to
// the engine tick by tick.
#include "formats/bridge/project_scene.h"
#include "formats/render/element_eval.h"
#include "project/stateful_pattern.h"
#include "studio_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace motion_bake_test {

using namespace studio_test;

TEST(MotionBake, TrajectoriesFollowTheMotionDriver) {
  const EditTrack circle = circleTrack(), path = pathTrack();
  EditTrack wobble = movingTrack("wobble");
  wobble.motionBy = "automation";
  wobble.modRoutes = {{"lfo", "x", 0.4f}, {"lfo", "z", 0.3f}};
  wobble.modLFOHz = 0.7f;
  EditTrack stateful = movingTrack("stateful");
  stateful.motionBy = "pattern";
  stateful.patternID = std::string(statefulPatternIds().front());
  stateful.startOffset = 1;  // its generator starts with its clip
  stateful.duration = 10;

  const struct {
    const char* what;
    std::vector<EditTrack> tracks;
    double tick_s;  // the driver's tick; stateful patterns take a step per tick
  } cases[] = {
      {"the Circle pattern, a path and LFO routes every 10 ms", {circle, path, wobble}, 0.01},
      {"a stateful pattern at the driver's 30 Hz", {stateful}, 1.0 / 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Studio studio;
    studio.context.livePaths->setPath("path", aroundTheListener());
    studio.project.setTracks(c.tracks);
    const TALVENNeutralScene scene = projectToNeutralScene(studio.project, "motion");
    ASSERT_EQ(scene.elements.size(), c.tracks.size());

    const auto driven = studio.drive(c.tick_s, 12);
    double worst = 0;
    for (const TALVENNeutralElement& element : scene.elements) {
      ASSERT_TRUE(driven.count(element.id)) << element.id;
      const std::vector<TALVENPosition>& at = driven.at(element.id);
      for (size_t k = 0; k < at.size(); ++k) {
        const TALVENPosition baked = positionAt(element, static_cast<double>(k) * c.tick_s);
        worst = std::max<double>(worst, std::hypot(at[k].x - baked.x, at[k].y - baked.y, at[k].z - baked.z));
      }
    }
    EXPECT_LE(worst, 0.01);
    for (const TALVENNeutralElement& element : scene.elements) EXPECT_LT(element.trajectory.size(), 12u * 100) << element.id;
  }
}

}  // namespace motion_bake_test
