// The orbit-turntable camera control, and billboards turning with the camera.
#include "fake_clock.h"
#include "scene3d/orbit_controller.h"
#include "scene3d/pose.h"

#include <gtest/gtest.h>

#include <numbers>

namespace orbit_test {
namespace {

using scene3d::Node;

class Orbit : public ::testing::Test {
 protected:
  Orbit() {
    camera->setPosition({0, 0, 6});
    camera->lookAt(target);
    controller.setCamera(camera);
    controller.setTarget(target);
  }
  double distance() const { return scene3d::length(camera->position() - target); }
  // Where the camera looks, in world space.
  TALVENVec3 front() const {
    return scene3d::transformDirection(scene3d::worldMatrixOf(*camera, {}), {0, 0, -1});
  }
  void expectLooksAtTarget() const {
    EXPECT_NEAR(scene3d::length(front() - scene3d::normalized(target - camera->position())), 0, 1e-9);
  }
  FakeSceneClock clock;
  const TALVENVec3 target{0, 0.4, 0};
  std::shared_ptr<Node> camera = Node::make("camera");
  scene3d::OrbitController controller;
};

TEST_F(Orbit, DragTurnsAboutTheTargetAndWheelZooms) {
  const double start = distance();
  controller.beginDrag(100, 100, 0);
  // A quarter turn sideways: the camera moves round at the same height.
  controller.drag(100 + std::numbers::pi / 2 / scene3d::OrbitController::kRadiansPerPixel, 100, 0.05);
  EXPECT_NEAR(distance(), start, 1e-9);
  EXPECT_NEAR(camera->position().y, 0, 1e-9);
  EXPECT_NEAR(camera->position().x, -6, 1e-9);  // dragged right: the camera went left
  expectLooksAtTarget();
  // Far down: stops short of straight above.
  controller.drag(200, 10000, 0.1);
  EXPECT_LT(camera->position().y - target.y, start);
  EXPECT_GT(camera->position().y - target.y, start * 0.999);
  expectLooksAtTarget();
  controller.endDrag(0.5);  // held still: no turn afterwards
  const TALVENVec3 still = camera->position();
  EXPECT_FALSE(controller.advance(1.0));
  EXPECT_EQ(camera->position(), still);

  controller.zoom(1);
  EXPECT_NEAR(distance(), start * scene3d::OrbitController::kZoomPerStep, 1e-9);
  controller.zoom(-2);
  EXPECT_NEAR(distance(), start / scene3d::OrbitController::kZoomPerStep, 1e-9);
}

TEST_F(Orbit, ReleasedTurnCarriesOnAndStops) {
  controller.beginDrag(0, 0, 0);
  controller.drag(1, 0, 0.01);  // 100 pixels per second
  controller.endDrag(0.01);
  const double yaw0 = std::atan2(camera->position().x, camera->position().z);
  EXPECT_TRUE(controller.advance(0.11));
  const double yaw1 = std::atan2(camera->position().x, camera->position().z);
  EXPECT_LT(yaw1, yaw0);  // still turning the same way
  double t = 0.11;
  while (controller.advance(t += 1.0 / 60) && t < 10) {
  }
  EXPECT_LT(t, 10);
  // The whole carry-on turn is speed × time constant.
  const double yawEnd = std::atan2(camera->position().x, camera->position().z);
  EXPECT_NEAR(yaw0 - yawEnd, 100 * scene3d::OrbitController::kInertiaTime_s * scene3d::OrbitController::kRadiansPerPixel,
              0.02);
  expectLooksAtTarget();

  controller.inertia = false;
  controller.beginDrag(0, 0, 20);
  controller.drag(10, 0, 20.01);
  controller.endDrag(20.01);
  EXPECT_FALSE(controller.advance(20.1));
}

TEST_F(Orbit, BillboardFacesTheCameraAfterAnOrbit) {
  auto root = Node::make();
  auto label = Node::make("label");
  label->constraint() = scene3d::BillboardConstraint{};
  label->setPosition({1, 1, 0});
  root->addChild(camera);
  root->addChild(label);
  for (double dx : {0.0, 120.0, 300.0}) {
    controller.beginDrag(0, 0, 0);
    controller.drag(dx, 40, 0.02);
    controller.endDrag(1);
    const scene3d::PoseContext context{0, scene3d::rotationPart(scene3d::worldMatrixOf(*camera, {}))};
    const scene3d::Mat4 world = scene3d::worldMatrixOf(*label, context);
    // The label's front (+z) points back along the camera's line of sight.
    EXPECT_NEAR(scene3d::length(scene3d::transformDirection(world, {0, 0, 1}) + front()), 0, 1e-9) << dx;
  }
}

}  // namespace

}  // namespace orbit_test
