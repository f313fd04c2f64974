/*
 * Shows a space scene and turns drags of the move handle into new pick positions. The press
 * decides whether the drag belongs to the handle and fixes its depth, each move hands the pick a
 * model point at that depth, and the release lets go. The position itself stays with the pick,
 * from which it is read back every frame.
 */
#include "scene3d/rig_space_view.h"

#include "core/scene_point.h"
#include "scene3d/rig_space_scene.h"
#include "scene3d/scn_view_holder.h"
#include "scene3d/space_monitor_hub.h"

#include <QMouseEvent>

#include <cmath>

namespace scene3d {

namespace {

TALVENVec3 viewVec(TALVENPosition p) { return {p.x, p.y, p.z}; }

}  // namespace

RigSpaceView::RigSpaceView(RigSpaceScene& space, RigSpacePick* pick, SCNViewHolder* holder, QWidget* parent)
    : SceneView(parent), space_(space), pick_(pick) {
  setScene(space.scene);
  setPointOfView(space.cameraNode);
  setAllowsCameraControl(true);
  cameraController().setTarget({0, 0.4, 0});
  if (holder) holder->view = this;
  setFrameHook([this](double) { reportHandleScreenPoint(); });
}

void RigSpaceView::setLevels(const std::vector<float>& levels) {
  if (&space_ != &SpaceMonitorHub::shared().space()) space_.updateSpeakerLevels(levels);
}

void RigSpaceView::reportHandleScreenPoint() {
  if (!pick_ || !pick_->active()) return;
  const TALVENVec3 p = viewProjection().project(viewVec(scenePoint(pick_->pos())));
  // Projected y counts upwards from the bottom edge: in a view 600 high, 450 becomes 150 from the
  // top.
  const QPointF screen(p.x, height() - p.y);
  if (std::abs(screen.x() - lastScreen_.x()) <= 0.5 && std::abs(screen.y() - lastScreen_.y()) <= 0.5) return;
  lastScreen_ = screen;
  pick_->setScreen(screen);
}

void RigSpaceView::mousePressEvent(QMouseEvent* event) {
  grabbed_ = false;
  if (pick_ && pick_->active() && event->button() == Qt::LeftButton) {
    const TALVENVec3 at = viewPoint(event->position());
    // All hits are looked at, not just the first, so another node under the pointer does not block
    // the ball.
    for (const Hit& hit : hitTest(at.x, at.y))
      if (hit.node->name() == "moveHandleBall") grabbed_ = true;
  }
  if (!grabbed_) return SceneView::mousePressEvent(event);
  depth_ = viewProjection().project(viewVec(scenePoint(pick_->pos()))).z;
  event->accept();
}

void RigSpaceView::mouseMoveEvent(QMouseEvent* event) {
  if (!grabbed_) return SceneView::mouseMoveEvent(event);
  // A pick ended meanwhile (Escape during the drag) lets go of the handle.
  if (!pick_->active()) {
    grabbed_ = false;
    return;
  }
  const TALVENVec3 u = viewProjection().unproject(viewPoint(event->position(), depth_));
  // Mirroring x twice gives the first value back, so the same scenePoint also leads from scene to
  // model: (−1, 0.5, 2) becomes (1, 0.5, 2).
  pick_->moveTo(scenePoint({float(u.x), float(u.y), float(u.z)}));
  event->accept();
}

void RigSpaceView::mouseReleaseEvent(QMouseEvent* event) {
  if (!grabbed_) return SceneView::mouseReleaseEvent(event);
  grabbed_ = false;
  event->accept();
}

}  // namespace scene3d
