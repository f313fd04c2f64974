// Projection, unprojection and look-at against glm as an independent judge,
// over a grid of camera poses, lenses and viewports.
#include "scene3d/pose.h"
#include "scene3d/projection.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace projection_test {
namespace {

using scene3d::Node;

// Sets up each camera twice, as a scene3d node and with glm, and compares the view matrix, the
// projected points and the unprojected ones. A second test aims a node through a constraint below
// a turned parent and compares its world matrix with glm's direction and rotation. Both run over
// kPoses; lenses and viewports vary in the first test alone. This constant is the absolute error
// allowed per value, for matrix entries as well as for pixels.
constexpr double kTolerance = 1e-5;

glm::dvec3 toGlm(TALVENVec3 v) { return {v.x, v.y, v.z}; }

void expectNear(TALVENVec3 actual, glm::dvec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance);
  EXPECT_NEAR(actual.y, expected.y, kTolerance);
  EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

struct Pose {
  TALVENVec3 eye, target;
};
// The second eye is almost straight above its target. Its 0.001 in z keeps the line of sight from
// running parallel to the up axis, where the cross product in a look-at would vanish.
const Pose kPoses[] = {{{3.6, 2.8, 6.2}, {0, 0, 0}},   {{0, 9, 0.001}, {0, 0, 0}},    {{-9, 0, 0.001}, {0, 0, 0}},
                       {{0, 0, -9}, {0, 0.4, 0}},      {{-4, 1, -3}, {1, -1, 2}},     {{0.5, -2, 7}, {0, 0.4, 0}}};
struct Lens {
  double fov_deg, zNear, zFar;
};
const Lens kLenses[] = {{60, 0.05, 500}, {30, 1, 100}, {90, 0.1, 20}};
// One viewport has its origin off zero and one is taller than wide, so a forgotten offset or a
// swapped aspect ratio shows up.
const scene3d::Viewport kViewports[] = {{0, 0, 800, 600}, {10, 20, 640, 480}, {0, 0, 300, 700}};

TEST(Projection, AgreesWithGlmOverAGridOfCameras) {
  const TALVENVec3 points[] = {{0, 0, 0}, {1, 2, -1}, {-0.5, 0.3, 0.8}, {2, -1, -4}};
  // 6 poses × 3 lenses × 3 viewports make 54 cameras.
  for (const Pose& pose : kPoses)
    for (const Lens& lens : kLenses)
      for (const scene3d::Viewport& vp : kViewports) {
        SCOPED_TRACE(testing::Message() << "eye " << pose.eye.x << "," << pose.eye.y << "," << pose.eye.z << " fov "
                                        << lens.fov_deg << " viewport " << vp.width << "x" << vp.height);
        auto camera = Node::make("camera");
        camera->camera() = scene3d::Camera{.fieldOfView_deg = lens.fov_deg, .zNear = lens.zNear, .zFar = lens.zFar};
        camera->setPosition(pose.eye);
        camera->lookAt(pose.target);
        const scene3d::ViewProjection ours(*camera, vp, 0);

        const glm::dmat4 view = glm::lookAt(toGlm(pose.eye), toGlm(pose.target), glm::dvec3(0, 1, 0));
        // glm takes the vertical field of view, so agreement here also fixes fieldOfView_deg as
        // the vertical angle, even in the tall viewport.
        const glm::dmat4 projection =
            glm::perspective(glm::radians(lens.fov_deg), vp.width / vp.height, lens.zNear, lens.zFar);
        const glm::dvec4 viewport(vp.x, vp.y, vp.width, vp.height);
        // glm indexes column first, our matrix row first, hence the swapped indices.
        for (int c = 0; c < 4; ++c)
          for (int r = 0; r < 4; ++r) EXPECT_NEAR(ours.view()(r, c), view[c][r], kTolerance) << r << "," << c;

        for (const TALVENVec3& p : points) {
          const TALVENVec3 window = ours.project(p);
          expectNear(window, glm::project(toGlm(p), view, projection, viewport));
          // The way back starts from our own window point, depth included, and must return to the
          // world point.
          expectNear(ours.unproject(window), toGlm(p));
        }
        // Window depth runs from 0 at the near plane to 1 at the far plane. The three samples take
        // a corner on the near plane, an edge at middle depth and the centre just short of the far
        // plane.
        for (const TALVENVec3 w : {TALVENVec3{vp.x, vp.y, 0}, TALVENVec3{vp.x + vp.width / 3, vp.y + vp.height, 0.5},
                                   TALVENVec3{vp.x + vp.width / 2, vp.y + vp.height / 2, 0.99}}) {
          expectNear(ours.unproject(w), glm::unProject(toGlm(w), view, projection, viewport));
        }
      }
}

// A look-at constraint with the camera's own front turns a node exactly as
// glm's look-at turns a camera; another front axis ends up on the same line.
TEST(Projection, LookAtConstraintAgreesWithGlm) {
  for (const Pose& pose : kPoses)
    for (const TALVENVec3 front : {TALVENVec3{0, 0, -1}, TALVENVec3{0, 1, 0}, TALVENVec3{0, 0, 1}}) {
      SCOPED_TRACE(testing::Message() << "eye " << pose.eye.x << "," << pose.eye.y << "," << pose.eye.z << " front "
                                      << front.x << "," << front.y << "," << front.z);
      auto root = Node::make();
      auto target = Node::make("target");
      target->setPosition(pose.target);
      auto group = Node::make("group");  // an ancestor's turn must not leak into the aim
      group->setEulerAngles({0.3, -1.1, 0.2});
      auto looking = Node::make("looking");
      root->addChild(target);
      root->addChild(group);
      group->addChild(looking);
      // The node's position is given in the group's space. Turning the eye back by the group's
      // rotation first makes the world position come out at pose.eye again.
      looking->setPosition(transformPoint(*scene3d::inverse(scene3d::eulerRotation(group->eulerAngles())), pose.eye));
      scene3d::LookAtConstraint aim;
      aim.target = target;
      aim.localFront = front;
      looking->constraint() = aim;

      const scene3d::Mat4 world = scene3d::worldMatrixOf(*looking, {});
      expectNear(scene3d::translationOf(world), toGlm(pose.eye));
      const glm::dvec3 direction = glm::normalize(toGlm(pose.target) - toGlm(pose.eye));
      // Whichever local axis is named as the front, that axis must point at the target in world
      // space.
      expectNear(scene3d::transformDirection(world, front), direction);
      // The full rotation, roll included, can be compared for -z alone, as that is the axis a glm
      // camera looks along.
      if (front == TALVENVec3{0, 0, -1}) {
        const glm::dmat4 view = glm::lookAt(toGlm(pose.eye), toGlm(pose.target), glm::dvec3(0, 1, 0));
        // A view matrix undoes the camera's pose, and the inverse of a rotation is its transpose.
        // Three columns and rows are enough, since the position was checked above.
        for (int c = 0; c < 3; ++c)
          for (int r = 0; r < 3; ++r) EXPECT_NEAR(world(r, c), view[r][c], kTolerance);  // rotation = viewᵀ
      }
    }
}

}  // namespace

}  // namespace projection_test
