// The space monitor window on a real X server (Xvfb with Mesa's software
// renderer) under real clicks: its switches and their nodes, the camera bar,
// the room rebuilt by its key, ear mode, the opening from the player and the
// rig built once. The window is kept as build/screens/space-monitor*.png.
#include "app/lang.h"
#include "app/theme_manager.h"
#include "core/player_queries.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "engine/rig_files.h"
#include "engine/speaker_rig.h"
#include "mixer/physics_settings.h"
#include "mixer/room.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "scene3d/fake_clock.h"
#include "scene3d/rig_space_scene.h"
#include "scene3d/rig_space_view.h"
#include "scene3d/space_monitor_buttons.h"
#include "scene3d/space_monitor_hub.h"
#include "scene3d/space_monitor_view.h"
#include "support/screens.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <vector>

namespace space_monitor_gl_test {
namespace {

using SMV = SpaceMonitorView;

// Opens the monitor on a hub, rig and project owned by the fixture, clicks its real buttons and
// reads the outcome from the scene nodes, the listener's yaw and a count of position pushes. The
// hub holds the scene and outlives each window, so a test can close one window and see what the
// next one finds. Yaw, room size, world scale, the opening flag and the preferences are shared by
// the whole process; the fixture sets them before a test or puts them back after it.
class SpaceMonitorGL : public ::testing::Test {
 protected:
  // The unit and the step live in shared preferences, and one test leaves the unit at feet, so
  // each test sets both again before it opens a window.
  SpaceMonitorGL() {
    rig.setSpeakers(builtinRig916());
    pushAllObjectPositionsHook.fill([this] { ++pushes; });
    listenerYaw = 0;
    spaceMonitorFromPlayer = false;
    TALVENPrefs::shared().setLengthUnit(QStringLiteral("m"));
    TALVENPrefs::shared().setWorldStepSpace(4);
  }
  // The hook captures this fixture, so it is cleared before the counter it increments goes away.
  ~SpaceMonitorGL() override {
    pushAllObjectPositionsHook.clear();
    listenerYaw = 0;
    spaceMonitorFromPlayer = false;
    roomExtent = 0;
    worldScale = 5.0;  // the project's scale setter writes it
  }

  // The wait matters because clicks and grabbed pixels need a window that is really on screen. The
  // check is an EXPECT because a fatal assertion cannot be used in a function that returns a
  // value.
  std::unique_ptr<SMV> open() {
    auto view = std::make_unique<SMV>(SMV::Services{hub, TALVENPrefs::shared(), edit, ThemeManager::shared(), rig,
                                                    nullptr, nullptr});
    view->resize(900, 560);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
  }
  scene3d::RigSpaceScene& space() { return hub.space(); }
  bool nodeHidden(const char* name) { return space().scene->root()->find(name)->hidden(); }
  // Walks a circle of radius 6 round the y axis at height 2: yaw 0 stands on +z, and a quarter
  // turn stands on +x.
  void placeCamera(float yaw) { space().cameraNode->setPosition({6 * std::sin(yaw), 2.0, 6 * std::cos(yaw)}); }

  FakeSceneClock clock;
  SpaceMonitorHub hub;
  SpeakerRig rig;
  EditProject edit{makeDetachedEditContext()};
  int pushes = 0;
};

// Whether what the switch governs is hidden, read from the scene.
bool governedHidden(SMV::Switch which, scene3d::RigSpaceScene& s) {
  switch (which) {
    case SMV::grid: return s.gridNode->hidden();
    case SMV::objects: return s.objectRoot->hidden();
    case SMV::trails: return s.trailRoot->hidden();
    case SMV::speakers:
      // One speaker left showing makes this false. With no speakers at all it is true, since
      // all_of holds for an empty range.
      return std::all_of(s.speakerNodes.begin(), s.speakerNodes.end(), [](auto& e) { return e.second->hidden(); });
    case SMV::rings:
      return std::all_of(s.ringNodes.begin(), s.ringNodes.end(), [](auto& e) { return e.second->hidden(); });
    case SMV::head: return s.scene->root()->find("head")->hidden();
    case SMV::axes: return s.axisNode->hidden();
    case SMV::floor: return s.floorNode->hidden();
    case SMV::room: return s.scene->root()->find("room")->hidden();
    // Ear mode governs no node, so the callers leave it out of this comparison.
    default: return false;
  }
}

TEST_F(SpaceMonitorGL, EachSwitchFlipsItsNodeAndItsLook) {
  auto view = open();
  EXPECT_EQ(view->minimumSize(), QSize(480, 380));
  for (SMV::Switch which : {SMV::grid, SMV::objects, SMV::trails, SMV::speakers, SMV::rings, SMV::head, SMV::axes,
                            SMV::floor, SMV::room}) {
    SCOPED_TRACE(which);
    SpaceToggle* toggle = view->toggle(which);
    const bool was = toggle->isChecked();
    EXPECT_EQ(governedHidden(which, space()), !was);
    // Two clicks take the switch away from its first state and back, so both directions are tested
    // whichever way it starts, and the next switch finds the scene as it was.
    for (bool on : {!was, was}) {
      QTest::mouseClick(toggle, Qt::LeftButton);
      EXPECT_EQ(toggle->isChecked(), on);
      EXPECT_EQ(governedHidden(which, space()), !on);
      // The square's edge: turquoise when on, a faint white over the night when off.
      const QColor edge = toggle->grab().toImage().pixelColor(2, toggle->height() / 2);
      EXPECT_EQ(edge.green() > 150, on);
    }
  }
}

TEST_F(SpaceMonitorGL, CameraBarZoomsResetsAndShowsPresetViews) {
  auto view = open();
  const auto buttons = view->cameraBar()->findChildren<CameraButton*>();
  // Fatal, because the clicks below pick buttons by index: two for zoom, one for reset, then six
  // presets.
  ASSERT_EQ(buttons.size(), 9);
  for (CameraButton* button : buttons) EXPECT_FALSE(button->toolTip().isEmpty());
  scene3d::Node& camera = *space().cameraNode;
  // At the height of the target the camera can only travel along z when zooming. One click in
  // takes 6 to 4.8, a factor of 0.8, and one click out takes it back with 1.25.
  camera.setPosition({0, 0.4, 6});
  QTest::mouseClick(buttons[0], Qt::LeftButton);  // zoom in
  EXPECT_NEAR(camera.position().z, 4.8, 1e-6);
  QTest::mouseClick(buttons[1], Qt::LeftButton);  // zoom out
  EXPECT_NEAR(camera.position().z, 6, 1e-6);
  QTest::mouseClick(buttons[2], Qt::LeftButton);  // reset
  EXPECT_NEAR(camera.position().x, -3.6, 1e-9);
  EXPECT_NEAR(camera.position().y, 2.8, 1e-9);
  EXPECT_NEAR(camera.position().z, -6.2, 1e-9);
  const char* names[] = {"top", "bottom", "left", "right", "front", "back"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    QTest::mouseClick(buttons[3 + i], Qt::LeftButton);
    // A fresh scene given the same preset by name supplies the expected place, so this checks
    // which button is wired to which view and not the coordinates themselves.
    scene3d::RigSpaceScene expected;
    expected.applyCameraView(names[i]);
    EXPECT_EQ(camera.position(), expected.cameraNode->position());
  }
}

TEST_F(SpaceMonitorGL, TheRoomIsRebuiltOnlyWhenItsKeyChanges) {
  auto view = open();
  EXPECT_TRUE(space().worldNode->children().empty());  // no shape: an empty world
  EXPECT_EQ(space().worldNode->name(), "world");
  EXPECT_EQ(space().worldNode->parent(), space().scene->root().get());
  edit.setWorldShape("box");
  edit.setScaleM(2);
  edit.setListenerX(1);
  edit.setListenerY(0.5);
  edit.setListenerZ(-2);
  ASSERT_EQ(space().worldNode->children().size(), 1u);
  // With a scale of 2 the listener at (1, 0.5, -2) puts the world at (0.5, -0.25, 1): each value
  // is halved, and y and z change sign.
  EXPECT_EQ(space().worldNode->position(), (TALVENVec3{0.5, -0.25, 1}));
  EXPECT_FALSE(space().worldNode->hidden());  // the stepper's 4 × 0.25
  // Keeps the built child so that identity can be compared later; an equal but newly built room
  // would not pass.
  const auto built = space().worldNode->children().front();
  const int builds = view->worldBuilds();
  // Rotation and opacity change only the look of the floor, so neither the build count nor the
  // child may change.
  edit.setWorldFloorRotation(45);
  edit.setWorldFloorOpacity(0.3);
  EXPECT_EQ(view->worldBuilds(), builds);
  EXPECT_EQ(space().worldNode->children().front(), built);
  edit.setScaleM(3);
  EXPECT_EQ(view->worldBuilds(), builds + 1);
  // The length unit is part of the key, so changing it alone costs one more build even though the
  // project is the same.
  TALVENPrefs::shared().setLengthUnit(QStringLiteral("ft"));
  EXPECT_EQ(view->worldBuilds(), builds + 2);
  edit.setWorldShape("");
  EXPECT_TRUE(space().worldNode->children().empty());
}

TEST_F(SpaceMonitorGL, EarModeTurnsTheListenerWithTheCamera) {
  auto view = open();
  placeCamera(-1.0f);
  QTest::mouseClick(view->toggle(SMV::ear), Qt::LeftButton);
  EXPECT_TRUE(view->earTimer()->isActive());
  EXPECT_EQ(view->earTimer()->interval(), 50);
  // From -1 to 2.5 is a turn of 3.5, which is more than half a circle. Taking off a whole turn of
  // 6.283185 gives the -2.783185 expected below.
  placeCamera(2.5f);  // 3.5 round from where ear mode began
  view->earTick();
  EXPECT_NEAR(listenerYaw.load(), -2.783185f, 1e-5);
  EXPECT_EQ(pushes, 1);
  view->earTick();  // the camera did not move: nothing is sent
  EXPECT_EQ(pushes, 1);

  const struct {
    float yaw;
    float after;
    int pushes;
  } offCases[] = {{0.005f, 0.005f, 0}, {0.5f, 0.0f, 1}};
  // Switching off sends the listener back to zero only when it is noticeably turned: 0.005 is left
  // as it is with no push, while 0.5 is reset with one push.
  for (const auto& c : offCases) {
    SCOPED_TRACE(c.yaw);
    // The first case finds ear mode still on from above and the second finds it off, so it is
    // switched on only where needed.
    if (!view->toggle(SMV::ear)->isChecked()) QTest::mouseClick(view->toggle(SMV::ear), Qt::LeftButton);
    listenerYaw = c.yaw;
    // Cleared right before the click, so the count belongs to the switching off alone.
    pushes = 0;
    QTest::mouseClick(view->toggle(SMV::ear), Qt::LeftButton);
    EXPECT_FALSE(view->earTimer()->isActive());
    EXPECT_FLOAT_EQ(listenerYaw.load(), c.after);
    EXPECT_EQ(pushes, c.pushes);
  }

  // Closing with ear mode on resets the listener and leaves the switch off.
  QTest::mouseClick(view->toggle(SMV::ear), Qt::LeftButton);
  listenerYaw = 0.7f;
  // Makes sure the hub is visible beforehand, so that the false read after closing is the work of
  // close.
  hub.setVisible(true);
  // Closing does not destroy the view, which the test still owns, so its timer and switches can be
  // read afterwards.
  view->close();
  EXPECT_FALSE(view->earTimer()->isActive());
  EXPECT_EQ(listenerYaw.load(), 0.0f);
  EXPECT_FALSE(view->toggle(SMV::ear)->isChecked());
  EXPECT_FALSE(hub.visible());
}

TEST_F(SpaceMonitorGL, AnOpeningFromThePlayerShowsOnlyBallsAndTrailsAndTheNextOpeningShowsItsSwitches) {
  // The project needs a room here; without a shape the world would have nothing for the opening to
  // hide.
  edit.setWorldShape("box");
  spaceMonitorFromPlayer = true;
  {
    auto view = open();
    EXPECT_TRUE(hub.visible());
    for (int i = 0; i < SMV::switchCount; ++i) {
      const auto which = SMV::Switch(i);
      SCOPED_TRACE(which);
      const bool shown = which == SMV::objects || which == SMV::trails;
      EXPECT_EQ(view->isOn(which), shown);
      if (which != SMV::ear) {
        EXPECT_EQ(governedHidden(which, space()), !shown);
      }
    }
    EXPECT_TRUE(space().worldNode->hidden());
    view->close();
    // Closing uses up the flag. If it stayed set, the second opening would also come up with only
    // balls and trails.
    EXPECT_FALSE(spaceMonitorFromPlayer);
    EXPECT_FALSE(hub.visible());
  }
  auto view = open();
  for (int i = 0; i < SMV::switchCount; ++i) {
    const auto which = SMV::Switch(i);
    SCOPED_TRACE(which);
    if (which != SMV::ear) {
      EXPECT_EQ(governedHidden(which, space()), !view->isOn(which));
    }
  }
  // Speakers were off in the first opening, so finding them on shows that its reduced set was not
  // carried over.
  EXPECT_TRUE(view->isOn(SMV::speakers));
  EXPECT_FALSE(space().worldNode->hidden());
}

TEST_F(SpaceMonitorGL, TheRigIsBuiltOnlyWhileTheSceneHasNone) {
  ASSERT_TRUE(space().speakers.empty());
  {
    auto view = open();
    EXPECT_EQ(space().speakers.size(), builtinRig916().size());
  }
  const auto firstBox = space().speakerNodes.begin()->second;
  // The scene in the hub still has its speakers from the first opening, so a different rig must
  // not replace them when the window opens again.
  rig.setSpeakers(builtinRig714());
  auto view = open();
  EXPECT_EQ(space().speakers.size(), builtinRig916().size());
  // The same node, not merely the same number of speakers, proves that nothing was rebuilt.
  EXPECT_EQ(space().speakerNodes.begin()->second, firstBox);
}

// The controls of both bars, in the window's coordinates.
std::vector<QRect> barControls(SMV& view) {
  std::vector<QRect> rects;
  for (QWidget* bar : {view.toolbar(), view.cameraBar()})
    for (QWidget* control : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (control->isVisible()) rects.emplace_back(control->mapTo(&view, QPoint()), control->size());
  return rects;
}

TEST_F(SpaceMonitorGL, FromItsSmallestWidthUpTheBarsStayWholeAndApart) {
  auto view = open();
  EXPECT_EQ(view->minimumWidth(), 480);
  // Ends at 480 again, because shrinking a laid out window can fail where opening it small does
  // not.
  for (int width : {480, 640, 900, 480}) {
    SCOPED_TRACE(width);
    view->resize(width, 560);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return view->width() == width; }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // the layouts' requests
    const std::vector<QRect> controls = barControls(*view);
    // Guards the loops below, which would pass without checking anything if no controls were
    // found.
    ASSERT_GT(controls.size(), 20u);
    for (size_t i = 0; i < controls.size(); ++i) {
      EXPECT_TRUE(view->rect().contains(controls[i])) << i;
      // Starting at i + 1 takes each pair once and never compares a control with itself.
      for (size_t j = i + 1; j < controls.size(); ++j) EXPECT_FALSE(controls[i].intersects(controls[j])) << i << " " << j;
    }
  }
}

TEST_F(SpaceMonitorGL, ScreensInBothLanguages) {
  edit.setWorldShape("box");
  edit.setWorldSizeW(10);
  edit.setWorldSizeD(8);
  edit.setWorldSizeH(4);
  edit.setWorldPhysics("realistic");
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    // Set before the window is opened, so the view is built with this language already in force.
    TALVENLang::shared().setLanguage(language);
    const QString suffix = language == QLatin1String("de") ? QStringLiteral("-de") : QString();
    auto view = open();
    space().rebuildObjects({{"a", 1}, {"b", 2}, {"c", 3}});
    const TALVENPosition path[] = {{-1.5f, 0.5f, 1}, {-1.2f, 0.6f, 1.3f}, {-0.8f, 0.7f, 1.5f}};
    // Three moves give object a a path, while b and c are placed once.
    for (const auto& p : path) space().moveObject("a", p.x, p.y, p.z);
    space().moveObject("b", 1.4f, 0.9f, -0.6f);
    space().moveObject("c", -2.0f, 1.2f, -1.5f);
    view->holder().resetCamera(space());
    testenv::saveScreen(*view, QStringLiteral("space-monitor") + suffix);
    for (SMV::Switch which : {SMV::grid, SMV::axes, SMV::floor}) QTest::mouseClick(view->toggle(which), Qt::LeftButton);
    testenv::saveScreen(*view, QStringLiteral("space-monitor-guides") + suffix);
    view->close();
    // Has to follow the close above, because closing clears the flag.
    spaceMonitorFromPlayer = true;
    // The new window opens before the old one is destroyed, since the right side is evaluated
    // before the pointer is replaced.
    view = open();
    testenv::saveScreen(*view, QStringLiteral("space-monitor-objects-only") + suffix);
    view->close();
  }
  // The language is shared by the process, so later tests would otherwise run in German.
  TALVENLang::shared().setLanguage(QStringLiteral("system"));
}

}  // namespace

}  // namespace space_monitor_gl_test
