#pragma once
// A QOpenGLWidget that shows a scene through a camera node: 4× multisampled,
// looked at max(visualisationRateHz, 15) times a second (whole frames, the rate
// read again before every frame) while shown and redrawn only when what it
// would draw has changed (a view with a per-frame hook draws every frame,
// since the hook may move things), with a per-frame hook and an
// orbit-turntable camera control. A subclass takes mouse events for itself by
// overriding the handlers and hands the rest on to these. Points given to and
// returned by the projection helpers have their origin at the bottom left of
// the widget (Qt's points are turned over with viewPoint). Main thread.
#include "scene3d/orbit_controller.h"
#include "scene3d/projection.h"
#include "scene3d/scene.h"

#include <QOpenGLWidget>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scene3d {

class SceneRenderer;

class SceneView : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit SceneView(QWidget* parent = nullptr);
  ~SceneView() override;

  void setScene(std::shared_ptr<Scene> scene);
  const std::shared_ptr<Scene>& scene() const { return scene_; }
  // The camera node the scene is seen through; the camera control moves it.
  void setPointOfView(std::shared_ptr<Node> camera);
  const std::shared_ptr<Node>& pointOfView() const { return pointOfView_; }

  void setAllowsCameraControl(bool allowed) { allowsCameraControl_ = allowed; }
  bool allowsCameraControl() const { return allowsCameraControl_; }
  OrbitController& cameraController() { return controller_; }

  // Runs at the start of every frame with the scene-clock time, before the
  // actions move on and the scene is drawn.
  void setFrameHook(std::function<void(double now)> hook) { frameHook_ = std::move(hook); }

  // max(visualisationRateHz, 15) as a whole number (15 for a rate that is not a number).
  static int preferredFramesPerSecond();
  // Reads the rate now rather than at the next frame.
  void applyFrameRate();
  int frameInterval_ms() const { return frameTimer_.interval(); }

  // Qt's top-left widget point as a bottom-left view point.
  TALVENVec3 viewPoint(QPointF widgetPoint, double depth = 0) const;
  // The camera over the widget's area in points, at the scene clock's now.
  ViewProjection viewProjection() const;
  // Nodes under a bottom-left view point, nearest first.
  std::vector<Hit> hitTest(double x, double y) const;

 protected:
  void initializeGL() override;
  void paintGL() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // What one frame shows: enough to tell whether the next would look the same.
  struct FrameContent {
    struct Item {
      const Node* node;
      size_t meshHash;
      Mat4 world;
      TALVENSceneMaterial material;
      double opacity;
      friend bool operator==(const Item&, const Item&) = default;
    };
    std::vector<Item> items;
    Mat4 view, projection;
    TALVENColor background;
    TALVENVec3 ambient;
    bool hdr = false;
    double bloomIntensity = 0, bloomThreshold = 0, bloomBlurRadius = 0;
    friend bool operator==(const FrameContent&, const FrameContent&) = default;
  };
  void tick();
  // Moves the scene's actions and the camera's released turn on to now; true
  // when the frame to draw differs from the last one looked at.
  bool frameChanged();
  void releaseGL();

  std::shared_ptr<Scene> scene_;
  std::shared_ptr<Node> pointOfView_;
  std::unique_ptr<SceneRenderer> renderer_;
  OrbitController controller_;
  bool allowsCameraControl_ = true;
  std::function<void(double)> frameHook_;
  QTimer frameTimer_;
  std::optional<FrameContent> lastFrame_;
};

}  // namespace scene3d
