// The main window's 3D view: the factory its 3D panel calls, over the scene
// the studio model holds, and the holder its camera buttons act through.
#include "scene3d/main_scene.h"
#include "scene3d/scn_view_holder.h"
#include "scene3d/talven_scene_view.h"
#include "studio/wiring.h"

void wireSceneView() {
  sceneViewSlot.make = [](ShellScene& scene, const TALVENSceneViewProps& props, QWidget* parent) -> ShellSceneView* {
    // A headless stand-in has nothing to draw.
    auto* talven = dynamic_cast<scene3d::TALVENScene*>(&scene);
    return talven ? new scene3d::TALVENSceneView(*talven, props, parent) : nullptr;
  };
  sceneViewSlot.holder = &scene3d::mainSceneViewHolder();
}

void lookThroughSceneCamera(ShellScene& scene) {
  auto* talven = dynamic_cast<scene3d::TALVENScene*>(&scene);
  scene3d::SCNViewHolder& holder = scene3d::mainSceneViewHolder();
  if (!talven || !holder.view) return;
  // The orbit turned the scene's camera node itself: back to where the scene
  // placed it, and a turn still running from a released drag ends there.
  holder.view->cameraController().stop();
  talven->cameraNode->setPosition(talven->cameraEye);
  talven->cameraNode->lookAt(talven->cameraTarget);
  holder.view->setPointOfView(talven->cameraNode);
  holder.view->cameraController().setTarget({0, 0, 0});
}
