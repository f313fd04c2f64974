#pragma once
// The main scene's 3D view with object gestures. Outside edit mode it is a
// plain orbiting viewer. In edit mode a click on an object picks it and starts
// a drag, the drag moves the object in the plane facing the camera at the
// depth it was grabbed at, the release ends the drag, and a second (or third)
// click in quick succession asks for a keyframe instead. The view reports
// through four callbacks and never edits the project; every event it does not
// take goes to the camera control. Main thread.
#include "scene3d/scene_view.h"
#include "scene3d/track_pick.h"

#include <QPointF>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace scene3d {

class EditableSCNView : public SceneView {
  Q_OBJECT
 public:
  explicit EditableSCNView(QWidget* parent = nullptr);

  bool editMode = false;
  std::function<void(const std::string& trackId)> onPick;
  // The dragged object's new place in scene coordinates (x mirrored).
  std::function<void(const std::string& trackId, float x, float y, float z)> onMove;
  std::function<void(const std::string& trackId)> onRelease;
  std::function<void(const std::string& trackId)> onSetKeyframe;

  std::optional<std::string> dragID;
  std::shared_ptr<Node> dragNode;
  double dragDepth = 0;  // projected depth of the dragged node at the grab

  // The object under a bottom-left view point.
  std::optional<TrackPick> pick(double x, double y) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The press's place in a run of quick clicks at one spot (1 for a single
  // click); Qt reports double clicks but never a third, so the view counts.
  int clickCount(const QMouseEvent& event);

  int clicks_ = 0;
  uint64_t lastPress_ms_ = 0;
  QPointF lastPressAt_;
};

}  // namespace scene3d
