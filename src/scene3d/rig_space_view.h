#pragma once
// The 3D view of a space monitor scene: turntable camera control about
// (0, 0.4, 0), 4× multisampling, the night background, and the drag of the
// move handle. While a pick runs, a press on the handle's ball grabs it and
// the drag moves the pick's position in the plane of the handle's depth (x
// mirrored back to the model); any other press goes to the camera. Every
// frame the handle's place in the view is reported to the pick once it has
// moved by more than half a point. Main thread.
#include "scene3d/rig_space_pick.h"
#include "scene3d/scene_view.h"

#include <QPointF>

#include <vector>

namespace scene3d {

class RigSpaceScene;
class SCNViewHolder;

class RigSpaceView : public SceneView {
  Q_OBJECT
 public:
  // pick: the running pick, none for a view without a move handle (the rig
  // sheet's preview); holder, when given, takes this view.
  RigSpaceView(RigSpaceScene& space, RigSpacePick* pick, SCNViewHolder* holder, QWidget* parent = nullptr);

  // The levels the host shows. A view of a scene of its own (the rig sheet's
  // preview) glows its speakers with them; the shared monitor scene takes its
  // levels from the main window alone, so its peaks decay once a tick.
  void setLevels(const std::vector<float>& levels);
  // The per-frame report of the handle's place (top-left origin).
  void reportHandleScreenPoint();
  bool grabbed() const { return grabbed_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  RigSpaceScene& space_;
  RigSpacePick* pick_;
  double depth_ = 0;
  bool grabbed_ = false;
  QPointF lastScreen_{-9999, -9999};
};

}  // namespace scene3d
