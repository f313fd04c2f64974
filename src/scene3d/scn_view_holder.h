#pragma once
// A weak handle on a shown 3D view, so that buttons and keys outside it can
// zoom its camera, reset it or switch to a preset view. Once the view is
// gone every operation does nothing. Main thread.
#include "app/shell_scene.h"
#include "scene3d/scene_view.h"

#include <QPointer>

#include <string_view>

namespace scene3d {

class RigSpaceScene;

class SCNViewHolder : public ShellViewHolder {
 public:
  // Moves the camera towards (factor below 1) or away from (0, 0.4, 0); the
  // distance stays within [2, 22], or [2, 3 × room half size] for a room of 22 or more.
  void zoom(double factor) override;
  std::optional<TALVENPosition> pointOfView() const override;
  // The scene's camera to its start place scaled to the room, seen through by the view.
  void resetCamera(RigSpaceScene& space);
  // A preset view ("top", "front", …) of the scene, seen through by the view.
  void showView(RigSpaceScene& space, std::string_view name);

  QPointer<SceneView> view;
};

}  // namespace scene3d
