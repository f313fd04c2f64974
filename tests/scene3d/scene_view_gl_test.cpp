// The OpenGL view on a real X server (Xvfb with Mesa's software renderer):
// what a fixture stage looks like in the grabbed frame, the bloom, the camera
// control under real mouse events and a subclass taking events for itself.
// The fixture's frame is kept as build/screens/scene3d-fixture.png.
#include "core/settings_mirrors.h"
#include "fake_clock.h"
#include "scene3d/scene_view.h"
#include "scene3d/shape_mesh.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <numbers>
#include <utility>

namespace scene_view_gl_test {
namespace {

using scene3d::Node;
using scene3d::SceneView;

constexpr int kWidth = 480, kHeight = 360;
const QColor kNight(7, 6, 15);  // sRGB (0.027, 0.023, 0.059)

std::shared_ptr<Node> sphere(const std::string& name, double radius, TALVENColor colour, TALVENVec3 at) {
  TALVENSceneMaterial m;
  m.diffuse = colour;
  m.emission = colour;
  m.lighting = TALVENLighting::constant;
  auto n = Node::make(name);
  n->setGeometry(std::make_shared<TALVENSceneGeometry>(TALVENSceneGeometry{TALVENSphereShape{radius}, {m}}));
  n->setPosition(at);
  return n;
}

// Night background; a constant red ball at the origin, a hidden ball on the
// left, a green ball at half opacity on the right, and a billboard label above.
struct Stage {
  explicit Stage(bool hdr) {
    scene->background = {0.027, 0.023, 0.059, 1};
    camera->camera() = scene3d::Camera{.zNear = 0.05, .zFar = 500, .wantsHDR = hdr,
                                       .bloomIntensity = 1.1, .bloomThreshold = 0.25, .bloomBlurRadius = 14};
    camera->setPosition({0, 0, 6});
    camera->lookAt({0, 0, 0});
    const auto root = scene->root();
    root->addChild(camera);
    root->addChild(sphere("red", 1, {1, 0, 0, 1}, {0, 0, 0}));
    auto hidden = sphere("hidden", 0.5, {1, 1, 1, 1}, {-2.2, 0, 0});
    hidden->setHidden(true);
    root->addChild(hidden);
    auto half = sphere("half", 0.5, {0, 1, 0, 1}, {2.2, 0, 0});
    half->geometry()->materials[0].emission.reset();
    half->setOpacity(0.5);
    root->addChild(half);
    TALVENSceneMaterial white;
    white.diffuse = TALVENColor{1, 1, 1, 1};
    white.lighting = TALVENLighting::constant;
    label->setGeometry(std::make_shared<TALVENSceneGeometry>(
        TALVENSceneGeometry{TALVENTextShape{.text = "TALVEN", .fontSize = 1, .weight = TALVENFontWeight::bold}, {white}}));
    const scene3d::Bounds box = scene3d::boundsOf(label->geometry()->shape);
    label->setPivot((box.min + box.max) * 0.5);  // centred over the ball
    label->setScale({0.6, 0.6, 0.6});
    label->setPosition({0, 1.6, 0});
    label->constraint() = scene3d::BillboardConstraint{};
    root->addChild(label);
  }
  std::shared_ptr<scene3d::Scene> scene = std::make_shared<scene3d::Scene>();
  std::shared_ptr<Node> camera = Node::make("camera");
  std::shared_ptr<Node> label = Node::make("label");
};

void show(SceneView& view, const Stage& stage) {
  view.setScene(stage.scene);
  view.setPointOfView(stage.camera);
  view.resize(kWidth, kHeight);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
}

// The pixel of the frame where a scene point shows.
QColor pixelAt(const QImage& frame, const SceneView& view, TALVENVec3 scenePoint, int dx = 0) {
  const TALVENVec3 w = view.viewProjection().project(scenePoint);
  return frame.pixelColor(int(w.x) + dx, int(view.height() - w.y));
}

void expectColour(QColor actual, QColor expected, int tolerance, const char* what) {
  EXPECT_NEAR(actual.red(), expected.red(), tolerance) << what;
  EXPECT_NEAR(actual.green(), expected.green(), tolerance) << what;
  EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << what;
}

void expectNightCorners(const QImage& frame) {
  for (const QPoint p : {QPoint(1, 1), QPoint(kWidth - 2, 1), QPoint(1, kHeight - 2), QPoint(kWidth - 2, kHeight - 2)})
    expectColour(frame.pixelColor(p), kNight, 2, "corner");
}

// White label pixels in the band above the red ball.
int labelPixels(const QImage& frame, const SceneView& view) {
  const TALVENVec3 centre = view.viewProjection().project({0, 1.6, 0});
  int count = 0;
  for (int y = int(view.height() - centre.y) - 25; y < int(view.height() - centre.y) + 25; ++y)
    for (int x = int(centre.x) - 120; x < int(centre.x) + 120; ++x) {
      const QColor c = frame.pixelColor(x, y);
      count += c.red() > 160 && c.green() > 160 && c.blue() > 160;
    }
  return count;
}

// A drag at a frame per move, held still before the release so that the turn
// stops where the pointer did: no inertia however slow the machine.
void drag(QWidget& widget, FakeSceneClock& clock, QPoint from, QPoint to) {
  QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, from);
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    clock.now += 1.0 / 60;
    const QPointF at = from + (to - from) * double(i) / kSteps;
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
  }
  clock.now += 1;
  QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, to);
}

TEST(SceneViewGL, FixtureStageAsDrawn) {
  FakeSceneClock clock;
  Stage stage(false);
  SceneView view;
  show(view, stage);
  const QImage frame = view.grabFramebuffer();
  ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));
  const QString screens = qEnvironmentVariableIsSet("TALVEN_SCREENS_DIR")
                              ? qEnvironmentVariable("TALVEN_SCREENS_DIR")
                              : QString::fromStdString(testenv::sourceFile("build/screens"));
  QDir().mkpath(screens);
  EXPECT_TRUE(frame.save(screens + QStringLiteral("/scene3d-fixture.png")));

  expectNightCorners(frame);
  expectColour(frame.pixelColor(kWidth / 2, kHeight / 2), QColor(255, 0, 0), 2, "centre");
  expectColour(pixelAt(frame, view, {-2.2, 0, 0}), kNight, 2, "hidden ball");
  // Half of the green over half of the night.
  expectColour(pixelAt(frame, view, {2.2, 0, 0}), QColor(4, 131, 8), 3, "ball at opacity 0.5");
  const int facing = labelPixels(frame, view);
  EXPECT_GT(facing, 200);

  // A quarter turn round the stage by dragging across empty space: the label
  // still shows its face, not its edge.
  const int quarter = int(std::numbers::pi / 2 / scene3d::OrbitController::kRadiansPerPixel);
  drag(view, clock, QPoint(20, 20), QPoint(20 + quarter, 20));
  EXPECT_NEAR(stage.camera->position().x, -6, 0.1);
  EXPECT_NEAR(stage.camera->position().z, 0, 0.1);
  const QImage turned = view.grabFramebuffer();
  EXPECT_GT(labelPixels(turned, view), facing / 2);
  expectColour(turned.pixelColor(kWidth / 2, kHeight / 2), QColor(255, 0, 0), 2, "centre after the turn");
}

TEST(SceneViewGL, BloomGlowsOnlyWhileTheCameraWantsHDR) {
  for (const bool hdr : {false, true}) {
    SCOPED_TRACE(hdr ? "HDR" : "no HDR");
    Stage stage(hdr);
    SceneView view;
    show(view, stage);
    const QImage frame = view.grabFramebuffer();
    expectNightCorners(frame);
    expectColour(frame.pixelColor(kWidth / 2, kHeight / 2), QColor(255, 0, 0), 2, "centre");
    // A few pixels beside the red ball's edge.
    const QColor beside = pixelAt(frame, view, {-1, 0, 0}, -6);
    if (hdr) {
      EXPECT_GT(beside.red(), kNight.red() + 20);
      EXPECT_LT(beside.green(), beside.red());
    } else {
      expectColour(beside, kNight, 2, "beside the ball");
    }
  }
}

// A view that takes presses on nodes for itself and hands the rest on.
class PickingView : public SceneView {
 public:
  std::string picked;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    const TALVENVec3 p = viewPoint(event->position());
    const auto hits = hitTest(p.x, p.y);
    if (hits.empty()) return SceneView::mousePressEvent(event);
    picked = hits.front().node->name();
    taking_ = true;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!taking_) SceneView::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!std::exchange(taking_, false)) SceneView::mouseReleaseEvent(event);
  }

 private:
  bool taking_ = false;
};

TEST(SceneViewGL, SubclassTakesEventsItWantsAndTheCameraTheRest) {
  FakeSceneClock clock;
  Stage stage(false);
  PickingView view;
  show(view, stage);
  const TALVENVec3 start = stage.camera->position();
  drag(view, clock, QPoint(kWidth / 2, kHeight / 2), QPoint(kWidth / 2 + 100, kHeight / 2));
  EXPECT_EQ(view.picked, "red");
  EXPECT_EQ(stage.camera->position(), start);
  drag(view, clock, QPoint(20, 20), QPoint(120, 20));
  EXPECT_NE(stage.camera->position(), start);

  const double before = scene3d::length(stage.camera->position());
  QWheelEvent wheel(QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&view, &wheel);
  EXPECT_NEAR(scene3d::length(stage.camera->position()), before * scene3d::OrbitController::kZoomPerStep, 1e-9);
}

}  // namespace

// A scene that does not change is not drawn again, however long it is shown;
// a moved ball, a glide in progress and a camera turn each bring frames back.
TEST(SceneViewGL, AnIdleSceneIsNotRedrawn) {
  FakeSceneClock clock;
  Stage stage(false);
  SceneView view;
  show(view, stage);
  int frames = 0;
  QObject::connect(&view, &QOpenGLWidget::frameSwapped, &view, [&frames] { ++frames; });
  // The frames the show asked for come first, late on a loaded machine: wait
  // for a quiet spell of a few frame periods, then let several more pass idle.
  const int quiet_ms = 3 * view.frameInterval_ms() + 50;
  QElapsedTimer settling;
  settling.start();
  for (int seen = -1; seen != frames && settling.elapsed() < 10000;) {
    seen = frames;
    QTest::qWait(quiet_ms);
  }
  // The window system may still repaint the window once on a loaded
  // machine (a late expose); a view that redraws on every tick would show
  // a frame for each of the twenty periods, as the hooked run below proves.
  const int idle_ms = 20 * view.frameInterval_ms() + 200;
  frames = 0;
  QTest::qWait(idle_ms);
  EXPECT_LE(frames, 1) << "an idle scene was drawn again";
  view.setFrameHook([](double) {});
  frames = 0;
  QTest::qWait(idle_ms);
  EXPECT_GE(frames, 3) << "the frame timer did not tick";
  view.setFrameHook(nullptr);

  const auto changes = std::initializer_list<std::pair<const char*, std::function<void()>>>{
      {"moved", [&] { stage.scene->root()->find("red")->setPosition({0.5, 0, 0}); }},
      {"faded", [&] { stage.scene->root()->find("half")->setOpacity(0.8); }},
      {"camera", [&] { stage.camera->setPosition({0, 1, 6}); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    frames = 0;
    change();
    EXPECT_TRUE(testenv::processEventsUntil([&frames] { return frames > 0; })) << "the change was never drawn";
  }
}

}  // namespace scene_view_gl_test
