// The scene every exporter reads moves as the studio moves its objects: the
// trajectories of objects on a pattern, a live path, a stateful pattern and
// LFO routes, judged against the positions the motion driver itself sends to
// the engine tick by tick.
#include "formats/bridge/project_scene.h"
#include "formats/render/element_eval.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "project/motion_driver.h"
#include "project/recording_context.h"
#include "project/recording_views.h"
#include "project/stateful_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace motion_bake_test {

namespace {

EditTrack moving(const std::string& id) {
  EditTrack t;
  t.id = id;
  t.name = id;
  t.type = "spatial_object";
  t.filename = id + ".wav";
  t.volume = 1;
  t.duration = 12;
  t.patternOn = true;
  t.x = 0.5f, t.y = 0.25f, t.z = -1;
  return t;
}

// A project and a motion driver over one context, so that both see the same
// live paths; the driver's positions are recorded as the engine receives them.
struct Studio {
  ContextRecorder recorder;
  bool motionOn = true, editMode = true;
  int64_t sceneObjects = 4;
  std::atomic<double> vizRate{30.0};
  std::atomic<bool> freeze{false};
  std::vector<std::string> extraKeys;
  std::map<std::string, TALVENPosition> sent;
  EditProjectContext context = makeContext();
  RecordingViews views;
  EditProject project{context};
  TALVENMotionDriver driver{context, views, views};

  EditProjectContext makeContext() {
    EditProjectContext c = recorder.context();
    c.player.motionEnabled = &motionOn;
    c.player.editModeActive = &editMode;
    c.player.sceneObjectCount = &sceneObjects;
    c.player.visualisationRateHz = &vizRate;
    c.player.mainFreezeOn = &freeze;
    c.player.playerSceneObjects = &extraKeys;
    c.engine.setPosition.fill([this](const std::string& id, float x, float y, float z) { sent[id] = {x, y, z}; });
    c.mixer.level.fill([](const std::string&) { return 0.0f; });
    return c;
  }
};

}  // namespace

TEST(MotionBake, TrajectoriesFollowTheMotionDriver) {
  EditTrack circle = moving("circle");
  circle.motionBy = "pattern";
  circle.patternID = "circle";
  circle.patternParams.radius = 2.5f;
  EditTrack path = moving("path");
  path.motionBy = "path";
  EditTrack wobble = moving("wobble");
  wobble.motionBy = "automation";
  wobble.modRoutes = {{"lfo", "x", 0.4f}, {"lfo", "z", 0.3f}};
  wobble.modLFOHz = 0.7f;
  EditTrack stateful = moving("stateful");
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
    TALVENPath route;
    for (const auto& [x, z] : {std::pair{-3.0f, 3.0f}, {3.0f, 3.0f}, {0.0f, -4.0f}}) {
      TALVENPathNode node;
      node.x = x, node.y = 1, node.z = z;
      route.nodes.push_back(node);
    }
    route.loop = true;
    studio.context.livePaths->setPath("path", route);
    studio.project.setTracks(c.tracks);
    const TALVENNeutralScene scene = projectToNeutralScene(studio.project, "motion");
    ASSERT_EQ(scene.elements.size(), c.tracks.size());

    double worst = 0;
    size_t ticks = 0;
    for (double t = 0; t <= 12; t = static_cast<double>(++ticks) * c.tick_s) {
      studio.sent.clear();
      studio.driver.driveMotion(c.tracks, studio.views, t, studio.project.stageBPM(), 48000);
      for (const TALVENNeutralElement& element : scene.elements) {
        ASSERT_TRUE(studio.sent.count(element.id)) << element.id << " at " << t;
        const TALVENPosition driven = studio.sent[element.id];
        const TALVENPosition baked = positionAt(element, t);
        worst = std::max<double>(worst, std::hypot(driven.x - baked.x, driven.y - baked.y, driven.z - baked.z));
      }
    }
    EXPECT_LE(worst, 0.01);
    for (const TALVENNeutralElement& element : scene.elements) EXPECT_LT(element.trajectory.size(), 12u * 100) << element.id;
  }
}

}  // namespace motion_bake_test
