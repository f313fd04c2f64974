/*
 * Fills a widget with one 3D view, wires it to the scene and camera in the constructor, and
 * registers it in the process-wide holder. Later changes come in through updateView, which the
 * constructor runs too, so a new view starts with its edit mode and callbacks set.
 */
#include "scene3d/talven_scene_view.h"

#include "scene3d/main_scene.h"
#include "scene3d/scn_view_holder.h"

#include <QVBoxLayout>

namespace scene3d {

SCNViewHolder& mainSceneViewHolder() {
  static SCNViewHolder holder;
  return holder;
}

// view_ is a child of this widget, so Qt deletes it together with the widget.
TALVENSceneView::TALVENSceneView(TALVENScene& talven, const TALVENSceneViewProps& props, QWidget* parent)
    : ShellSceneView(parent), view_(new EditableSCNView(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setScene(talven.scene);
  view_->setPointOfView(talven.cameraNode);
  view_->setAllowsCameraControl(true);
  view_->cameraController().setTarget({0, 0, 0});
  view_->cameraController().inertia = true;
  view_->applyFrameRate();
  mainSceneViewHolder().view = view_;
  updateView(props);
}

void TALVENSceneView::updateView(const TALVENSceneViewProps& props) {
  view_->editMode = props.editMode;
  view_->onPick = props.onPick;
  view_->onMove = props.onMove;
  view_->onRelease = props.onRelease;
  view_->onSetKeyframe = props.onSetKeyframe;
  view_->applyFrameRate();
}

}  // namespace scene3d
