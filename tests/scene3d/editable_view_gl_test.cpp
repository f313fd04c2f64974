// The main scene's editable view on a real X server under real mouse events:
// picking through halos, the drag at the grab depth, double and triple clicks,
// leaving edit mode mid-drag and the frame rate at the next update. Also the
// two motion-preview frames build/screens/create-3d-ghost-loop.png and
// create-3d-live-trail.png.
#include "core/settings_mirrors.h"
#include "fake_clock.h"
#include "scene3d/main_scene.h"
#include "scene3d/scene_parts.h"
#include "scene3d/scn_view_holder.h"
#include "scene3d/shape_mesh.h"
#include "scene3d/talven_scene_view.h"
#include "scene3d/vec_math.h"
#include "scene_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include "support/test_env.h"

namespace editable_view_gl_test {
namespace {

using scene3d::EditableSCNView;
using scene3d::TALVENScene;
using scene3d::TALVENSceneView;

// What the view reported, in order.
struct Calls {
  std::vector<std::string> log;
  std::vector<TALVENVec3> moves;
  TALVENSceneViewProps props(bool editMode) {
    return {editMode, [this](const std::string& id) { log.push_back("pick " + id); },
            [this](const std::string& id, float x, float y, float z) {
              log.push_back("move " + id);
              moves.push_back({x, y, z});
            },
            [this](const std::string& id) { log.push_back("release " + id); },
            [this](const std::string& id) { log.push_back("keyframe " + id); }};
  }
};

// "trk_a" in front with a spread halo, "trk_b" behind the halo on the line of
// sight through `throughHalo` (off a's ball), and a ball "obj_x" that belongs to no track.
struct Fixture {
  explicit Fixture(bool editMode = true) : view(talven, calls.props(editMode)) {
    std::vector<StudioTrack> rows = trackRows(2);
    rows[0].id = "trk_a";
    rows[1].id = "trk_b";
    talven.rebuild(rows);
    a().place({1.0f, 1.2f, 1.0f});
    a().setLevel(0.01f, 1);  // a small ball inside a wide halo
    talven.setSpread("trk_a", 1);
    obj = scene3d::shapeNode(TALVENSphereShape{0.25}, {scene3d::glowMaterial({0.9, 0.6, 0.2, 1})}, "obj_x");
    obj->setPosition({-1.6, 1.0, 0.5});
    talven.scene->root()->addChild(obj);

    view.resize(640, 480);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto camera = ev().viewProjection();
    const TALVENVec3 centre = camera.project(a().root->position());
    aPoint = QPointF(centre.x, ev().height() - centre.y);
    // A quarter of a unit to the camera's right of a's centre: inside the
    // halo (0.36), outside the ball (0.12); the label sits above.
    const TALVENVec3 right = camera.project(a().root->position() + TALVENVec3{0.25 * 0.86, 0, -0.25 * 0.5});
    throughHalo = QPointF(right.x, ev().height() - right.y);
    const TALVENVec3 behind = camera.unproject(ev().viewPoint(throughHalo, centre.z + (1 - centre.z) * 0.5));
    b().place({float(behind.x), float(behind.y), float(behind.z)});
    b().setLevel(0.01f, 1);
    const TALVENVec3 x = camera.project(obj->position());
    objPoint = QPointF(x.x, ev().height() - x.y);
  }
  TALVENScene::ObjectNode& a() { return *talven.objectNode("trk_a"); }
  TALVENScene::ObjectNode& b() { return *talven.objectNode("trk_b"); }
  EditableSCNView& ev() { return view.view(); }

  void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    stamp += type == QEvent::MouseButtonPress ? gap : 10;
    QMouseEvent e(type, at, ev().mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                  Qt::NoModifier);
    e.setTimestamp(stamp);
    QApplication::sendEvent(&ev(), &e);
  }
  // Clicks `count` times in quick succession at one spot.
  void click(QPointF at, int count = 1) {
    for (int i = 0; i < count; ++i) {
      gap = i == 0 ? 2000 : 100;
      mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
      mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
  }
  // Presses, moves in steps a frame apart and holds still before the release,
  // so nothing keeps turning after it.
  void drag(QPointF from, QPointF to, const std::function<void()>& afterMove = {}) {
    gap = 2000;
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 6; ++i) {
      clock.now += 1.0 / 60;
      mouse(QEvent::MouseMove, from + (to - from) * i / 6.0, Qt::LeftButton);
      if (afterMove) afterMove();
    }
    clock.now += 1;
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  TALVENVec3 cameraAt() const { return talven.cameraNode->position(); }

  SceneGlobals globals;
  FakeSceneClock clock;
  TALVENScene talven;
  Calls calls;
  TALVENSceneView view;
  std::shared_ptr<scene3d::Node> obj;
  QPointF aPoint, throughHalo, objPoint;
  ulong stamp = 100000, gap = 2000;
};

TEST(EditableViewGL, APressPicksAnObjectOrGoesToTheCamera) {
  struct Case {
    const char* name;
    bool editMode;
    QPointF Fixture::*at;
    std::vector<std::string> log;  // after a drag from the point 60 px to the right
    bool cameraTurns;
  };
  QPointF Fixture::*const empty = nullptr;
  const Case cases[] = {
      {"empty space", true, empty, {}, true},
      {"ball of a", true, &Fixture::aPoint, {"pick trk_a"}, false},
      {"halo of a", true, &Fixture::throughHalo, {"pick trk_b"}, false},
      {"obj_x", true, &Fixture::objPoint, {}, true},
      {"a outside edit mode", false, &Fixture::aPoint, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.editMode);
    EXPECT_EQ(scene3d::mainSceneViewHolder().view, &f.ev());
    const QPointF from = c.at ? f.*c.at : QPointF(30, 30);
    const TALVENVec3 camera = f.cameraAt();
    f.drag(from, from + QPointF(60, 0));
    std::vector<std::string> picks;
    for (const std::string& entry : f.calls.log)
      if (!entry.starts_with("move")) picks.push_back(entry);
    if (!c.log.empty()) {
      EXPECT_EQ(picks, (std::vector<std::string>{c.log[0], "release " + c.log[0].substr(5)}));
    } else {
      EXPECT_TRUE(f.calls.log.empty());
    }
    EXPECT_EQ(scene3d::length(f.cameraAt() - camera) > 0.5, c.cameraTurns);
  }
}

TEST(EditableViewGL, DragKeepsTheGrabDepthAndReportsTheUnprojectedPoint) {
  Fixture f;
  double depth = 0;
  f.drag(f.aPoint, f.aPoint + QPointF(120, -80), [&] {
    ASSERT_TRUE(f.ev().dragNode);
    depth = f.ev().dragDepth;
    const TALVENVec3 at = f.a().root->position();
    EXPECT_NEAR(f.ev().viewProjection().project(at).z, depth, 1e-4);
    ASSERT_FALSE(f.calls.moves.empty());
    const TALVENVec3 m = f.calls.moves.back();
    EXPECT_NEAR(m.x, at.x, 1e-5);
    EXPECT_NEAR(m.y, at.y, 1e-5);
    EXPECT_NEAR(m.z, at.z, 1e-5);
  });
  EXPECT_EQ(f.calls.moves.size(), 6u);
  const TALVENVec3 end = f.ev().viewProjection().unproject(f.ev().viewPoint(f.aPoint + QPointF(120, -80), depth));
  EXPECT_NEAR(scene3d::length(f.a().root->position() - end), 0, 1e-6);
  EXPECT_GT(scene3d::length(f.a().root->position() - TALVENVec3{1.0, 1.2, 1.0}), 0.3);
  EXPECT_FALSE(f.ev().dragID);
}

TEST(EditableViewGL, DoubleAndTripleClicksAskForKeyframes) {
  struct Case {
    int clicks;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {1, {"pick trk_a", "release trk_a"}},
      {2, {"pick trk_a", "release trk_a", "keyframe trk_a"}},
      {3, {"pick trk_a", "release trk_a", "keyframe trk_a", "keyframe trk_a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicks);
    Fixture f;
    f.click(f.aPoint, c.clicks);
    EXPECT_EQ(f.calls.log, c.log);
    EXPECT_FALSE(f.ev().dragID);
  }
  // Two clicks further apart than the double-click interval are two single clicks.
  Fixture f;
  f.click(f.aPoint);
  f.click(f.aPoint);
  EXPECT_EQ(f.calls.log, (std::vector<std::string>{"pick trk_a", "release trk_a", "pick trk_a", "release trk_a"}));
}

TEST(EditableViewGL, LeavingEditModeMidDragStopsTheMovesButNotTheRelease) {
  Fixture f;
  int moves = 0;
  f.drag(f.aPoint, f.aPoint + QPointF(90, 0), [&] {
    if (++moves == 2) f.view.updateView(f.calls.props(false));
  });
  EXPECT_EQ(f.calls.log, (std::vector<std::string>{"pick trk_a", "move trk_a", "move trk_a", "release trk_a"}));
}

TEST(EditableViewGL, ARateChangeTakesEffectAtTheNextUpdate) {
  Fixture f;
  for (const auto& [rate, interval] : {std::pair{60.0, 17}, {5.0, 67}, {30.0, 33}}) {
    visualisationRateHz = rate;
    f.view.updateView(f.calls.props(true));
    EXPECT_EQ(f.ev().frameInterval_ms(), interval) << rate;
  }
}

QString screensDir() {
  const QString dir = qEnvironmentVariableIsSet("TALVEN_SCREENS_DIR") ? qEnvironmentVariable("TALVEN_SCREENS_DIR")
                                                                       : QString::fromStdString(testenv::sourceFile("build/screens"));
  QDir().mkpath(dir);
  return dir;
}

// Pixels of the preview's cyan (over the night, at the line's opacity).
int cyanPixels(const QImage& frame) {
  int count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const QColor c = frame.pixelColor(x, y);
      count += c.green() > 60 && c.blue() > 60 && c.red() < c.green() / 2 + 20;
    }
  return count;
}

TEST(EditableViewGL, MotionPreviewFrames) {
  PatternParams params{.radius = 1.6f, .height = 0.4f};
  {
    Fixture f(false);
    f.talven.showPreview("liss23", params);
    const QImage frame = f.ev().grabFramebuffer();
    EXPECT_TRUE(frame.save(screensDir() + "/create-3d-ghost-loop.png"));
    EXPECT_GT(cyanPixels(frame), 300);
  }
  Fixture f(false);
  double now = 1.8e9;
  f.talven.wallClock = [&now] { return now; };
  f.talven.showPreview("lorenz", params);
  for (int i = 0; i < 80; ++i) {
    now += 1.0 / 30;
    f.talven.livePreviewTick();
  }
  const QImage frame = f.ev().grabFramebuffer();
  EXPECT_TRUE(frame.save(screensDir() + "/create-3d-live-trail.png"));
  EXPECT_GT(cyanPixels(frame), 100);
}

}  // namespace

}  // namespace editable_view_gl_test
