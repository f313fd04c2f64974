// The program's studio model: its tick moves the objects of the project it was
// made for through a motion driver whose changes are 3D scene transactions.
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "scene3d/main_scene.h"
#include "core/player_state.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/edit_track.h"
#include "scene3d/transaction.h"
#include "studio/scene_transactions.h"
#include "studio/wiring.h"

#include <gtest/gtest.h>

#include <vector>

namespace program_model_test {

namespace {

// Both durations go through the same begin and commit: 0.02 s must open a current transaction
// carrying that duration, 0 must open none, and after commit none may remain in either case.
TEST(SceneMotionTransactions, AGroupGlidesTheScenesChangesOverItsDurationUntilItIsCommitted) {
  for (const double duration : {0.02, 0.0}) {
    SCOPED_TRACE(duration);
    SceneMotionTransactions transactions;
    transactions.begin(duration);
    const auto glide = scene3d::Transaction::current();
    EXPECT_EQ(glide.has_value(), duration > 0);
    if (glide) {
      EXPECT_EQ(glide->duration_s, duration);
    }
    transactions.commit();
    EXPECT_FALSE(scene3d::Transaction::current());
  }
}

TEST(ProgramStudioModel, ATickInTheCreateTabMovesTheProjectsPathFollowingObject) {
  EditProject edit(makeDetachedEditContext());
  TALVENPathNode node;
  node.x = 0.5f, node.y = 0.2f, node.z = -0.3f;
  TALVENPath path;
  path.nodes = {node};
  // The id "a" ties the path, the scene row and the edit track together; with differing ids the
  // tick would have no path or no node to move.
  edit.context().livePaths->setPath("a", path);

  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  auto& scene = static_cast<scene3d::TALVENScene&>(model->talven());
  StudioTrack row;
  row.id = row.name = "a";
  row.number = 1;
  row.type = "spatial_object";
  // The rebuild creates the node that objectNode("a") looks up below, so it has to come before
  // that lookup.
  scene.rebuild({row});
  EditTrack track;
  track.id = "a";
  track.type = "spatial_object";
  track.patternOn = true;
  track.motionBy = "path";
  const std::vector<EditTrack> tracks{track};
  // The span views the local vector, which the lambda holds by reference, so tracks must stay
  // alive and unresized while the provider can be called.
  model->editTracksProvider = [&tracks] { return std::span<const EditTrack>(tracks); };

  currentTab = TALVENMainTab::welcome;
  model->publishPosition(0.5, 0.1);
  const scene3d::Node& ball = *scene.objectNode("a")->root;
  EXPECT_EQ(ball.position(), (TALVENVec3{}));  // outside "create" the driver gets no tracks

  currentTab = TALVENMainTab::create;
  // With a single node in the path, the expected place is that node, whatever the time passed
  // here.
  model->publishPosition(0.6, 0.1);
  EXPECT_EQ(ball.position().x, -0.5f);  // the main scene faces the listener: x mirrored
  EXPECT_EQ(ball.position().y, 0.2f);
  EXPECT_EQ(ball.position().z, -0.3f);
  // currentTab outlives the test, so it is put back for the tests that run after it.
  currentTab = TALVENMainTab::welcome;
}

TEST(ProgramStudioModel, TheMotionStartComesFromTheDriverOfTheLiveModel) {
  EditProject edit(makeDetachedEditContext());
  TALVENPath path;
  path.nodes.resize(2);
  path.nodes[0].x = 0.5f, path.nodes[0].y = 0.2f, path.nodes[0].z = -0.3f;
  edit.context().livePaths->setPath("a", path);
  EditTrack track;
  track.id = "a";
  track.type = "spatial_object";
  track.patternOn = true;
  track.motionBy = "path";

  HeadlessSpaceMonitor hub;
  auto model = makeStudioModel(edit.context(), hub);
  // The start is the first node in project coordinates: x stays 0.5 here, without the scene's
  // mirroring.
  EXPECT_EQ(programMotionStart(track, 120), (TALVENPosition{0.5f, 0.2f, -0.3f}));
  track.patternOn = false;
  EXPECT_EQ(programMotionStart(track, 120), std::nullopt);
  // Switched on again first, so that the empty result below can only come from the destroyed
  // model.
  track.patternOn = true;
  model.reset();
  EXPECT_EQ(programMotionStart(track, 120), std::nullopt);
}

}  // namespace

}  // namespace program_model_test
