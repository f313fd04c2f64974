// The two scenes as drawn on a real X server (Xvfb with Mesa's software
// renderer): the main window's object scene with numbered balls, a halo, an
// outside object and fading trails, and the space monitor with the 9.1.6 rig,
// three speakers glowing. Both frames are kept in build/screens/.
#include "engine/rig_files.h"
#include "fake_clock.h"
#include "scene3d/main_scene.h"
#include "scene3d/pose.h"
#include "scene3d/rig_space_scene.h"
#include "scene3d/scene_view.h"
#include "scene3d/vec_math.h"
#include "scene_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>

#include <cmath>
#include "support/test_env.h"

namespace scenes_gl_test {
namespace {

using scene3d::SceneView;

constexpr int kWidth = 800, kHeight = 600;

QImage shoot(SceneView& view, const std::shared_ptr<scene3d::Scene>& scene, const std::shared_ptr<scene3d::Node>& camera,
             const char* file) {
  view.setScene(scene);
  view.setPointOfView(camera);
  view.setAllowsCameraControl(false);
  view.resize(kWidth, kHeight);
  view.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  const QImage frame = view.grabFramebuffer();
  const QString screens = qEnvironmentVariableIsSet("TALVEN_SCREENS_DIR")
                              ? qEnvironmentVariable("TALVEN_SCREENS_DIR")
                              : QString::fromStdString(testenv::sourceFile("build/screens"));
  QDir().mkpath(screens);
  EXPECT_TRUE(frame.save(screens + QLatin1Char('/') + QLatin1String(file)));
  return frame;
}

QPoint pixelOf(const SceneView& view, TALVENVec3 scenePoint) {
  const TALVENVec3 w = view.viewProjection().project(scenePoint);
  return {int(std::lround(w.x)), int(std::lround(view.height() - w.y))};
}

// The reddest pixel (red over the others) within a few pixels of a point: thin rings cover few pixels.
QColor reddestNear(const QImage& frame, QPoint p) {
  QColor best;
  int bestScore = -1000;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const QColor c = frame.pixelColor(p + QPoint(dx, dy));
      const int score = c.red() - std::max(c.green(), c.blue());
      if (score > bestScore) bestScore = score, best = c;
    }
  return best;
}

int brightness(QColor c) { return c.red() + c.green() + c.blue(); }

TEST(ScenesGL, MainSceneWithBallsHaloOutsideRingAndTrails) {
  SceneGlobals globals;
  FakeSceneClock clock;
  scene3d::TALVENScene talven;
  trackSpreads["trk_2"] = 0.7f;
  talven.rebuild(trackRows(6));
  // Placed around the listener as the camera behind it sees them best.
  const TALVENPosition at[] = {{1.6f, 0.4f, -1.2f}, {-1.2f, 0.2f, -1.6f}, {-2.0f, 0.6f, 0.8f},
                               {1.8f, 0.9f, 1.4f},  {-0.2f, 1.4f, 2.2f},  {0.0f, -0.2f, -2.4f}};
  for (int i = 0; i < 6; ++i) {
    auto& node = *talven.objectNode("trk_" + std::to_string(i + 1));
    node.place(at[i]);
    node.setLevel(0.8f, 1.0f);
  }
  // The outside object plays quietly so that its ring stands clear of the ball.
  auto& outside = *talven.objectNode("trk_5");
  outside.setLevel(0.2f, 1.0f);
  outside.setOutside(true);
  // Object 1 circles the listener; its older segments have faded further.
  auto& mover = *talven.objectNode("trk_1");
  for (int step = 0; step <= 24; ++step) {
    clock.now = step * 0.15;
    const double a = 2.5 + step * 0.12;
    mover.update({float(-2.0 * std::cos(a)), 0.4f, float(-2.0 * std::sin(a))}, 0.8f);
  }
  talven.scene->advanceActions(clock.now);
  talven.setSelectedLabel("trk_1");

  SceneView view;
  const QImage frame = shoot(view, talven.scene, talven.cameraNode, "main-3d-scene.png");
  ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));

  // The ring beside the outside ball, to the camera's right of its centre.
  const scene3d::Mat4 eye = scene3d::worldMatrixOf(*talven.cameraNode, {});
  const TALVENVec3 right = scene3d::normalized(eye.column(0));
  const TALVENVec3 centre{at[4].x, at[4].y, at[4].z};
  const QColor ring = reddestNear(frame, pixelOf(view, centre + right * 0.3));
  EXPECT_GT(ring.red(), 150);
  EXPECT_GT(ring.red(), ring.green() + 60);
  // Between the ball and its ring the night shows through.
  const QColor gap = frame.pixelColor(pixelOf(view, centre + right * 0.23));
  EXPECT_LT(brightness(gap), brightness(ring) / 2);
  // The outside ball itself has turned red.
  const QColor ball = frame.pixelColor(pixelOf(view, centre));
  EXPECT_GT(ball.red(), ball.green() + 30);
}

TEST(ScenesGL, RigSceneWithThreeSpeakersGlowing) {
  scene3d::RigSpaceScene space;
  space.rebuildRig(builtinRig916());
  // L (1), C (3) and Ltf (11) play; the rest are silent.
  std::vector<float> levels(16, 0.0f);
  levels[0] = 0.2f;
  levels[2] = 0.1f;
  levels[10] = 0.3f;
  space.updateSpeakerLevels(levels);

  SceneView view;
  const QImage frame = shoot(view, space.scene, space.cameraNode, "rig-scene-916.png");
  ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));

  // A driven box outshines a silent one of the same colour.
  const auto centreOf = [&](int64_t channel) {
    return pixelOf(view, scene3d::translationOf(scene3d::worldMatrixOf(*space.speakerNodes.at(channel), {})));
  };
  for (const auto& [playing, quiet] : {std::pair{1, 2}, std::pair{11, 12}}) {
    SCOPED_TRACE(playing);
    const QColor driven = frame.pixelColor(centreOf(playing)), silent = frame.pixelColor(centreOf(quiet));
    EXPECT_GT(brightness(driven), brightness(silent) + 150);
  }
}

}  // namespace

}  // namespace scenes_gl_test
