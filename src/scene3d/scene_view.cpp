/*
 * Shows a scene in a widget, with a timer that asks for a repaint when the picture would differ.
 * Each tick re-reads the frame rate, then frameChanged moves the actions and camera on, takes a
 * snapshot of what would be drawn and compares it with lastFrame_. paintGL advances both again to
 * its own time and hands the scene to the renderer, which lives from initializeGL to releaseGL.
 * Setters and mouse handlers ask for a repaint directly.
 */
#include "scene3d/scene_view.h"

#include "core/settings_mirrors.h"
#include "scene3d/draw_list.h"
#include "scene3d/scene_clock.h"
#include "scene3d/scene_renderer.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace scene3d {

namespace {
// Seen through while no camera is set: a default camera at the origin.
const Node& defaultPointOfView() {
  static const auto node = Node::make();
  return *node;
}
}  // namespace

SceneView::SceneView(QWidget* parent) : QOpenGLWidget(parent) {
  // The format must be set before Qt creates the widget's context, so it is done here in the
  // constructor.
  QSurfaceFormat f = format();
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setVersion(3, 3);
  f.setProfile(QSurfaceFormat::CoreProfile);
  f.setSamples(4);
  f.setDepthBufferSize(24);
  setFormat(f);
  connect(&frameTimer_, &QTimer::timeout, this, &SceneView::tick);
}

SceneView::~SceneView() { releaseGL(); }

void SceneView::setScene(std::shared_ptr<Scene> scene) {
  scene_ = std::move(scene);
  update();
}

void SceneView::setPointOfView(std::shared_ptr<Node> camera) {
  pointOfView_ = std::move(camera);
  controller_.setCamera(pointOfView_);
  update();
}

int SceneView::preferredFramesPerSecond() {
  const double rate = visualisationRateHz.load(std::memory_order_relaxed);
  // Clamped, then cut to a whole number: 59.94 gives 59, 5 gives 15 and 5000 gives 1000, which
  // keeps the timer interval at 1 ms or more.
  return std::isfinite(rate) ? int(std::min(std::max(rate, 15.0), 1000.0)) : 15;
}

// In a widget 300 high, Qt's (10, 20) becomes (10, 280).
TALVENVec3 SceneView::viewPoint(QPointF p, double depth) const { return {p.x(), height() - p.y(), depth}; }

ViewProjection SceneView::viewProjection() const {
  return ViewProjection(pointOfView_ ? *pointOfView_ : defaultPointOfView(), Viewport{0, 0, double(width()), double(height())},
                        sceneClockNow());
}

std::vector<Hit> SceneView::hitTest(double x, double y) const {
  if (!scene_) return {};
  // The namespace is needed: a bare hitTest would find this member instead of the free function.
  return scene3d::hitTest(*scene_->root(), viewProjection(), x, y);
}

void SceneView::initializeGL() {
  renderer_ = std::make_unique<SceneRenderer>();
  renderer_->initialize();
  // The context can go before the widget (a move to another window): free the GL objects with it.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &SceneView::releaseGL, Qt::DirectConnection);
}

void SceneView::releaseGL() {
  // Runs both when the context goes and from the destructor; whichever comes second finds no
  // renderer and stops here.
  if (!renderer_) return;
  makeCurrent();
  renderer_->release();
  renderer_.reset();
  doneCurrent();
}

void SceneView::paintGL() {
  const double now = sceneClockNow();
  // Called even without a scene, and before anything advances, so what the hook moves shows in
  // this same frame.
  if (frameHook_) frameHook_(now);
  if (!scene_ || !renderer_) return;
  scene_->advanceActions(now);
  controller_.advance(now);
  const double ratio = devicePixelRatioF();
  // Device pixels, unlike viewProjection's widget points: a width of 401 at ratio 1.5 gives 602. A
  // collapsed widget still counts as 1 × 1.
  const int w = std::max(1, int(std::lround(width() * ratio))), h = std::max(1, int(std::lround(height() * ratio)));
  const ViewProjection camera(pointOfView_ ? *pointOfView_ : defaultPointOfView(), Viewport{0, 0, double(w), double(h)}, now);
  // QOpenGLWidget draws into a framebuffer of its own, so the target is not 0.
  renderer_->render(*scene_, camera, defaultFramebufferObject(), w, h);
}

void SceneView::applyFrameRate() {
  const int interval = std::max(1, int(std::lround(1000.0 / preferredFramesPerSecond())));
  // Setting the interval of a running QTimer restarts it, so an unchanged one is left alone. 60
  // frames a second give 17 ms.
  if (frameTimer_.interval() != interval) frameTimer_.setInterval(interval);
}

void SceneView::tick() {
  applyFrameRate();
  // An idle scene costs nothing: the software renderer of a machine without a
  // graphics card would otherwise spend a core redrawing the same picture.
  if (frameHook_ || frameChanged()) update();
}

bool SceneView::frameChanged() {
  if (!scene_) return false;
  const double now = sceneClockNow();
  // The actions must move on before the comparison, or a running one would leave the snapshot
  // unchanged and get no repaint.
  scene_->advanceActions(now);
  const bool turning = controller_.advance(now);
  const ViewProjection camera = viewProjection();
  FrameContent frame;
  // Materials are copied, so a later change to a node's material shows up as a difference; the
  // node pointer serves just for comparison.
  for (const DrawItem& item : drawList(*scene_->root(), camera))
    frame.items.push_back({item.node, item.meshHash, item.world, *item.material, item.opacity});
  frame.view = camera.view();
  frame.projection = camera.projection();
  frame.background = scene_->background;
  frame.ambient = scene_->ambientLight();
  const Camera& lens = camera.camera();
  frame.hdr = lens.wantsHDR;
  frame.bloomIntensity = lens.bloomIntensity;
  frame.bloomThreshold = lens.bloomThreshold;
  frame.bloomBlurRadius = lens.bloomBlurRadius;
  // A turning camera forces a frame. After showEvent lastFrame_ is empty and equals no snapshot,
  // so the first look at a scene redraws it.
  if (!turning && lastFrame_ == frame) return false;
  lastFrame_ = std::move(frame);
  return true;
}

void SceneView::showEvent(QShowEvent* event) {
  QOpenGLWidget::showEvent(event);
  lastFrame_.reset();
  applyFrameRate();
  frameTimer_.start();
}

void SceneView::hideEvent(QHideEvent* event) {
  frameTimer_.stop();
  QOpenGLWidget::hideEvent(event);
}

void SceneView::mousePressEvent(QMouseEvent* event) {
  if (allowsCameraControl_ && event->button() == Qt::LeftButton) {
    controller_.beginDrag(event->position().x(), event->position().y(), sceneClockNow());
    event->accept();
    return;
  }
  QOpenGLWidget::mousePressEvent(event);
}

void SceneView::mouseMoveEvent(QMouseEvent* event) {
  // For a move event Qt reports no single button, so the held buttons are tested.
  if (allowsCameraControl_ && (event->buttons() & Qt::LeftButton)) {
    controller_.drag(event->position().x(), event->position().y(), sceneClockNow());
    update();
    event->accept();
    return;
  }
  QOpenGLWidget::mouseMoveEvent(event);
}

void SceneView::mouseReleaseEvent(QMouseEvent* event) {
  // Not tied to allowsCameraControl_, so a drag under way still ends if control is switched off
  // meanwhile.
  if (event->button() == Qt::LeftButton) {
    controller_.endDrag(sceneClockNow());
    event->accept();
    return;
  }
  QOpenGLWidget::mouseReleaseEvent(event);
}

void SceneView::wheelEvent(QWheelEvent* event) {
  if (!allowsCameraControl_) return QOpenGLWidget::wheelEvent(event);
  // Qt counts 120 per wheel notch; a fine wheel's 60 zooms by half a step.
  controller_.zoom(event->angleDelta().y() / 120.0);
  update();
  event->accept();
}

}  // namespace scene3d
