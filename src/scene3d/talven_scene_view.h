#pragma once
// The view the main window places over its object scene: one editable 3D view
// made with the scene and its camera, orbiting about the origin with inertia,
// 4× multisampled on the night background, drawn max(visualisation rate, 15)
// times a second. Each new one goes into mainSceneViewHolder. Updating it
// passes the edit mode and callbacks on; the scene and camera are set once.
// Main thread.
#include "app/scene_view_slot.h"
#include "scene3d/editable_scn_view.h"

namespace scene3d {

class SCNViewHolder;
class TALVENScene;

// The process-wide holder of the main 3D view, made on first use.
SCNViewHolder& mainSceneViewHolder();

class TALVENSceneView : public ShellSceneView {
 public:
  TALVENSceneView(TALVENScene& talven, const TALVENSceneViewProps& props, QWidget* parent = nullptr);

  void updateView(const TALVENSceneViewProps& props) override;
  EditableSCNView& view() { return *view_; }

 private:
  EditableSCNView* view_;
};

}  // namespace scene3d
