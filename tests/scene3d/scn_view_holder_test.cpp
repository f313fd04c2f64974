// The holder of a 3D view: zoom limits by room size, the reset place, preset
// views, and nothing once the view is gone.
#include "mixer/room.h"
#include "scene3d/rig_space_scene.h"
#include "scene3d/scn_view_holder.h"
#include "scene3d/vec_math.h"

#include <gtest/gtest.h>

namespace scn_view_holder_test {
namespace {

using scene3d::RigSpaceScene;
using scene3d::SCNViewHolder;
using scene3d::SceneView;

// Places a scene's camera, calls the holder, then reads the camera node to see where it ended up.
// The holder reaches the camera through the view it is given, so the tests set holder.view before
// anything else is asked of it. Room size comes from a global, which a small guard sets for one
// case at a time.
constexpr TALVENVec3 kTarget{0, 0.4, 0};

// Puts the global back to zero when a case ends, so a large room cannot widen the limits of the
// next one.
struct RoomExtent {
  explicit RoomExtent(double halfSize) { roomExtent = halfSize; }
  ~RoomExtent() { roomExtent = 0; }
};

TEST(SCNViewHolder, ZoomKeepsTheDistanceWithinTheRoomsLimits) {
  // Starting 6 from the target, 0.1 asks for 0.6 and stops at 2, and 10 asks for 60 and stops at
  // 22. A half size of 10 raises that ceiling to 30, while 7 leaves it at 22.
  const struct {
    double factor, halfSize, distance;
  } cases[] = {{0.5, 0, 3}, {0.1, 0, 2}, {10, 0, 22}, {10, 10, 30}, {10, 7, 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.factor << " room " << c.halfSize);
    RoomExtent room(c.halfSize);
    RigSpaceScene space;
    SceneView view;
    SCNViewHolder holder;
    holder.view = &view;
    view.setPointOfView(space.cameraNode);
    space.cameraNode->setPosition(kTarget + TALVENVec3{0, 0, 6});
    holder.zoom(c.factor);
    EXPECT_NEAR(scene3d::length(space.cameraNode->position() - kTarget), c.distance, 1e-9);
    EXPECT_NEAR(space.cameraNode->position().x, 0, 1e-9);  // along its own line
  }
}

TEST(SCNViewHolder, ResetScalesTheStartPlaceToTheRoom) {
  // The larger room multiplies each coordinate by 2.2, as in -3.6 to -7.92, so the camera backs
  // off along the same line from the origin.
  const struct {
    double halfSize;
    TALVENVec3 at;
  } cases[] = {{0, {-3.6, 2.8, -6.2}}, {7.76, {-7.92, 6.16, -13.64}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.halfSize);
    RoomExtent room(c.halfSize);
    RigSpaceScene space;
    SceneView view;
    SCNViewHolder holder;
    holder.view = &view;
    holder.resetCamera(space);
    const TALVENVec3 at = space.cameraNode->position();
    EXPECT_NEAR(at.x, c.at.x, 1e-9);
    EXPECT_NEAR(at.y, c.at.y, 1e-9);
    EXPECT_NEAR(at.z, c.at.z, 1e-9);
    EXPECT_EQ(view.pointOfView(), space.cameraNode);
  }
}

TEST(SCNViewHolder, PresetViewAimsTheCameraControl) {
  RigSpaceScene space;
  SceneView view;
  SCNViewHolder holder;
  holder.view = &view;
  holder.showView(space, "top");
  // The 0.001 in z keeps the line of sight from running exactly along the y axis.
  EXPECT_EQ(space.cameraNode->position(), (TALVENVec3{0, 9, 0.001}));
  EXPECT_EQ(view.cameraController().target(), kTarget);
}

TEST(SCNViewHolder, NothingOnceTheViewIsGone) {
  RigSpaceScene space;
  SCNViewHolder holder;
  {
    // The view ends with this block while the holder lives on, so the holder has to find out by
    // itself that the view is gone.
    SceneView view;
    view.setPointOfView(space.cameraNode);
    holder.view = &view;
    EXPECT_TRUE(holder.pointOfView());
  }
  const TALVENVec3 before = space.cameraNode->position();
  holder.zoom(0.5);
  EXPECT_EQ(space.cameraNode->position(), before);
  EXPECT_FALSE(holder.pointOfView());
  holder.showView(space, "front");  // the scene still turns; no view to aim
}

}  // namespace

}  // namespace scn_view_holder_test
