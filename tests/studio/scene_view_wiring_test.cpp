// The main window's 3D view as the composition root hands it out: the factory
// makes the editable view only over the program's real scene, the slot's holder
// reaches the view made last, and the scene's motion preview keeps its state in
// the project's own pattern store.
#include "app/headless_scene.h"
#include "app/scene_view_slot.h"
#include "app/studio_model.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "scene3d/main_scene.h"
#include "scene3d/talven_scene_view.h"
#include "studio/wiring.h"

#include <gtest/gtest.h>

#include <memory>

namespace scene_view_wiring_test {

namespace {

TEST(SceneViewWiring, TheFactoryViewsTheProgramsSceneAndItsPreviewSharesTheProjectsStore) {
  wireSceneView();
  ASSERT_TRUE(sceneViewSlot.make);
  ASSERT_TRUE(sceneViewSlot.holder);
  HeadlessScene headless;
  EXPECT_EQ(sceneViewSlot.make(headless, {}, nullptr), nullptr);

  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  std::string picked;
  TALVENSceneViewProps props;
  props.onPick = [&picked](const std::string& id) { picked = id; };
  std::unique_ptr<ShellSceneView> view(sceneViewSlot.make(model->talven(), props, nullptr));
  ASSERT_TRUE(view);
  auto& shown = dynamic_cast<scene3d::TALVENSceneView&>(*view).view();
  auto& scene = static_cast<scene3d::TALVENScene&>(model->talven());
  EXPECT_EQ(shown.scene(), scene.scene);
  EXPECT_EQ(shown.pointOfView(), scene.cameraNode);
  shown.onPick("trk_1");
  EXPECT_EQ(picked, "trk_1");
  const auto eye = sceneViewSlot.holder->pointOfView();
  ASSERT_TRUE(eye);
  EXPECT_EQ(*eye, (TALVENPosition{-3.6f, 2.8f, -6.2f}));

  scene.showPreview("pendulum", {});
  scene.livePreviewTick();
  EXPECT_TRUE(edit.context().patterns->states().contains("__preview__"));
  scene.stopPreview();
  EXPECT_FALSE(edit.context().patterns->states().contains("__preview__"));
}

// The camera button and the toolbar's reset: after an orbit the view looks
// through the scene's camera again, where the scene last placed it, and a
// released turn does not carry it off again.
TEST(SceneViewWiring, LookingThroughTheSceneCameraUndoesAnOrbit) {
  wireSceneView();
  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  std::unique_ptr<ShellSceneView> view(sceneViewSlot.make(model->talven(), {}, nullptr));
  auto& shown = dynamic_cast<scene3d::TALVENSceneView&>(*view).view();
  auto& scene = static_cast<scene3d::TALVENScene&>(model->talven());
  const struct {
    const char* name;
    std::optional<TALVENPosition> placed;  // by the toolbar's reset; none: the scene's own place
    TALVENPosition eye;
  } cases[] = {{"own place", std::nullopt, {-3.6f, 2.8f, -6.2f}}, {"placed", TALVENPosition{0, 5, 8}, {0, 5, 8}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.placed) model->talven().placeCamera(*c.placed, {0, 0, 0});
    // A quick drag released while moving: the turn goes on by itself (scene-clock seconds).
    scene3d::OrbitController& orbit = shown.cameraController();
    orbit.beginDrag(0, 0, 10);
    orbit.drag(60, 20, 10.05);
    orbit.endDrag(10.05);
    ASSERT_NE(sceneViewSlot.holder->pointOfView(), c.eye);
    lookThroughSceneCamera(model->talven());
    orbit.advance(10.2);
    EXPECT_EQ(shown.pointOfView(), scene.cameraNode);
    const auto eye = sceneViewSlot.holder->pointOfView();
    ASSERT_TRUE(eye);
    EXPECT_NEAR(eye->x, c.eye.x, 1e-5);
    EXPECT_NEAR(eye->y, c.eye.y, 1e-5);
    EXPECT_NEAR(eye->z, c.eye.z, 1e-5);
  }
  HeadlessScene headless;
  lookThroughSceneCamera(headless);  // nothing to look through: no effect, no crash
}

}  // namespace

}  // namespace scene_view_wiring_test
