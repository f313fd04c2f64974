// The space monitor's view on a real X server (Xvfb with Mesa's software
// renderer) under real mouse events: the drag of the move handle against the
// camera's, and the report of the handle's place. The frame with the rig,
// trailing balls, a halo, a rehearsed ball and the handle is kept as
// build/screens/space-view-objects.png.
#include "core/player_state.h"
#include "engine/rig_files.h"
#include "motion/move_handle_node.h"
#include "motion/move_target.h"
#include "scene3d/fake_clock.h"
#include "scene3d/rig_space_scene.h"
#include "scene3d/rig_space_view.h"
#include "scene3d/scn_view_holder.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace rig_space_view_gl_test {
namespace {

using scene3d::RigSpaceScene;
using scene3d::RigSpaceView;

struct SpaceStage : TALVENMoveHandleStage {
  explicit SpaceStage(RigSpaceScene& s) : space(s) {}
  void placeMoveHandle(TALVENPosition position) override {
    space.placeMoveHandle(position, motion::makeMoveHandleNode, motion::updateMoveHandleStem);
  }
  std::shared_ptr<scene3d::Node>& moveHandle() override { return space.moveHandle; }
  RigSpaceScene& space;
};

class RigSpaceViewGL : public ::testing::Test {
 protected:
  RigSpaceViewGL() {
    target.setStage(&stage);
    // Straight at the listener's height: the handle's drag plane is z = 0.
    space.cameraNode->setPosition({0, 0.4, 6});
    space.cameraNode->lookAt({0, 0.4, 0});
    view.resize(640, 480);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }

  QPoint widgetPoint(TALVENVec3 scenePoint) const {
    const TALVENVec3 w = view.viewProjection().project(scenePoint);
    return {int(std::lround(w.x)), int(std::lround(view.height() - w.y))};
  }
  QPoint handlePoint() const {
    const TALVENPosition p = target.pos();
    return widgetPoint({-p.x, p.y, p.z});
  }
  // A drag at a frame per move, held still before the release: no inertia
  // however slow the machine.
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
      clock.now += 1.0 / 60;
      const QPointF at = from + (to - from) * double(i) / kSteps;
      QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&view, &move);
    }
    clock.now += 1;
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
  }

  FakeSceneClock clock;
  RigSpaceScene space;
  SpaceStage stage{space};
  TALVENMoveTarget target;
  scene3d::SCNViewHolder holder;
  RigSpaceView view{space, &target, &holder};
};

TEST_F(RigSpaceViewGL, ADragBesideTheHandleOrbitsTheCamera) {
  target.begin(QStringLiteral("Orbit · 2"), {0, 0.4f, 0}, {});
  const TALVENVec3 eye = space.cameraNode->position();
  const QPoint beside = handlePoint() + QPoint(-150, 40);
  drag(beside, beside + QPoint(120, 0));
  EXPECT_NE(space.cameraNode->position(), eye);
  EXPECT_EQ(target.pos(), (TALVENPosition{0, 0.4f, 0}));
  EXPECT_FALSE(view.grabbed());
}

TEST_F(RigSpaceViewGL, NoPickNoHandleDrag) {
  target.begin(QStringLiteral("Orbit · 2"), {0, 0.4f, 0}, {});
  const QPoint onHandle = handlePoint();
  target.cancel();
  drag(onHandle, onHandle + QPoint(100, 0));
  EXPECT_EQ(target.pos(), (TALVENPosition{0, 0.4f, 0}));
}

TEST_F(RigSpaceViewGL, DraggingTheHandleMovesTheTargetWithXMirroredBack) {
  EXPECT_EQ(holder.view, &view);
  target.begin(QStringLiteral("Orbit · 2"), {0, 0.4f, 0}, {});
  const TALVENVec3 eye = space.cameraNode->position();
  drag(handlePoint(), widgetPoint({-2, 0.4, 0}));
  EXPECT_NEAR(target.pos().x, 2, 0.03);
  EXPECT_NEAR(target.pos().y, 0.4, 0.03);
  EXPECT_NEAR(target.pos().z, 0, 1e-3);
  EXPECT_NEAR(space.moveHandle->position().x, -target.pos().x, 1e-6);
  EXPECT_EQ(space.cameraNode->position(), eye);
  EXPECT_FALSE(view.grabbed());
}

TEST_F(RigSpaceViewGL, TheHandlesPlaceIsReportedOncePerMoveOverHalfAPoint) {
  target.begin(QStringLiteral("Orbit · 2"), {0, 0.4f, 0}, {});
  QSignalSpy reports(&target, &TALVENMoveTarget::screenChanged);
  view.reportHandleScreenPoint();
  const QPointF first = target.screen();
  EXPECT_NEAR(first.x(), 320, 0.5);  // the view's centre, from the top left
  EXPECT_NEAR(first.y(), 240, 0.5);
  // Frames without a move, and a move of less than half a point, report nothing.
  for (int frame = 0; frame < 5; ++frame) view.reportHandleScreenPoint();
  target.moveTo({0.001f, 0.4f, 0});
  view.reportHandleScreenPoint();
  const int still = int(reports.count());
  target.moveTo({0.5f, 0.4f, 0});
  view.reportHandleScreenPoint();
  view.reportHandleScreenPoint();
  EXPECT_EQ(reports.count(), still + 1);
  EXPECT_LT(target.screen().x(), first.x());  // model +x shows to the left
}

TEST_F(RigSpaceViewGL, ObjectsAsDrawn) {
  space.rebuildRig(builtinRig916());
  trackSpreads["b"] = 0.6f;
  space.rebuildObjects({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
  const TALVENPosition path[] = {{-1.5f, 0.5f, 1}, {-1.2f, 0.6f, 1.3f}, {-0.8f, 0.7f, 1.5f}, {-0.3f, 0.8f, 1.6f}};
  for (const auto& p : path) {
    space.moveObject("a", p.x, p.y, p.z);
    space.moveObject("c", -p.x, p.y - 0.3f, -p.z);
  }
  space.moveObject("b", 1.4f, 0.9f, -0.6f);
  space.moveObject("d", -2.0f, 1.2f, -1.5f);
  space.highlightAudition("d", 1.0f, 0.3f, 0.3f);
  target.begin(QStringLiteral("Orbit · 2"), {0.8f, 1.2f, 0.6f}, {});
  space.cameraNode->setPosition({3.6, 2.8, 6.2});
  space.cameraNode->lookAt({0, 0.4, 0});
  view.resize(800, 600);
  QCoreApplication::processEvents();
  const QImage frame = view.grabFramebuffer();
  EXPECT_TRUE(frame.save(testenv::screensDir() + QStringLiteral("/space-view-objects.png")));
  // The handle's ball glows where it stands, warm (its bloom whitens the centre).
  const QColor amber = frame.pixelColor(handlePoint());
  EXPECT_GT(amber.red(), 200);
  EXPECT_GT(amber.green(), 150);
  EXPECT_GT(amber.red(), amber.blue());
  trackSpreads.clear();
}

}  // namespace

}  // namespace rig_space_view_gl_test
