// The space monitor's world key and the listener's turn in ear mode.
#include "core/prefs.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/world_key.h"
#include "scene3d/space_monitor_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace space_monitor_logic_test {

TEST(SpaceMonitorLogic, EarYawWrapsByWholeTurnsBelowPi) {
  const struct {
    float yaw, wrapped;
  } cases[] = {{3.5f, -2.783185f}, {-3.5f, 2.783185f},  {0.5f, 0.5f}, {3.1415925f, 3.1415925f},
               {3.1415927f, 3.1415927f - 6.283185f}, {13.0f, 13.0f - 2 * 6.283185f}, {NAN, 0.0f}, {INFINITY, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaw);
    EXPECT_FLOAT_EQ(wrapEarYaw(c.yaw), c.wrapped);
  }
}

TEST(SpaceMonitorLogic, EarTicksAreLetThroughOnlyWhileTheRepanTakesAtMostHalfTheTime) {
  // Ticks every 50 ms; each run re-pan costs `cost` seconds. Which ticks run?
  const struct {
    double cost_s;
    const char* runs;  // one mark per tick from t = 0: 'x' ran, '.' skipped
  } cases[] = {
      {0.001, "xxxxxx"},  // cheap: every tick
      {0.024, "xxxxxx"},  // just under half the period: every tick
      {0.038, "x.x.x."},  // 77 % of a tick: every other one, 38 %
      {0.120, "x....x"},  // longer than two ticks: wait until 240 ms have passed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cost_s);
    EarTickPacer pacer;
    std::string runs;
    for (int tick = 0; tick < 6; ++tick) {
      const double now_s = 0.05 * tick;
      const bool due = pacer.due(now_s);
      runs += due ? 'x' : '.';
      if (due) pacer.ran(now_s, now_s + c.cost_s);
    }
    EXPECT_EQ(runs, c.runs);
  }
  EarTickPacer pacer;
  pacer.ran(0, 10);
  EXPECT_FALSE(pacer.due(1));
  pacer.reset();  // ear mode switched on again: the first tick runs at once
  EXPECT_TRUE(pacer.due(1));
}

TEST(SpaceMonitorLogic, CameraYawIsTheTurnOfWhereTheCameraStands) {
  EXPECT_EQ(cameraYawOf(std::nullopt), 0.0f);
  EXPECT_FLOAT_EQ(cameraYawOf(TALVENPosition{0, 2, 6}), 0.0f);
  EXPECT_FLOAT_EQ(cameraYawOf(TALVENPosition{6, 2, 0}), float(M_PI / 2));
  EXPECT_FLOAT_EQ(cameraYawOf(TALVENPosition{0, 2, -6}), float(M_PI));
}

TEST(SpaceMonitorLogic, WorldKeyFollowsWhatIsBuiltNotHowItLooks) {
  EditProject edit(makeDetachedEditContext());
  EXPECT_EQ(worldKey(edit, QStringLiteral("m"), WorldKeyParts::room), "|5.0|5.0|10.0|10.0|4.0|0.0|0.0|0.0||m");
  const struct {
    const char* what;
    std::function<void()> change;
    bool rebuilds;
  } cases[] = {
      {"shape", [&] { edit.setWorldShape("box"); }, true},
      {"scale", [&] { edit.setScaleM(2.5); }, true},
      {"radius", [&] { edit.setWorldRadiusM(7); }, true},
      {"width", [&] { edit.setWorldSizeW(12); }, true},
      {"depth", [&] { edit.setWorldSizeD(9); }, true},
      {"height", [&] { edit.setWorldSizeH(3); }, true},
      {"listener x", [&] { edit.setListenerX(0.1); }, true},
      {"listener y", [&] { edit.setListenerY(-0.1); }, true},
      {"listener z", [&] { edit.setListenerZ(1e-7); }, true},
      {"floor file", [&] { edit.setWorldFloorFile("floor.png"); }, true},
      {"floor rotation", [&] { edit.setWorldFloorRotation(90); }, false},
      {"floor opacity", [&] { edit.setWorldFloorOpacity(0.2); }, false},
      {"material", [&] { edit.setWorldMaterial("hall"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = worldKey(edit, QStringLiteral("m"), WorldKeyParts::room);
    c.change();
    EXPECT_EQ(worldKey(edit, QStringLiteral("m"), WorldKeyParts::room) != before, c.rebuilds);
  }
  EXPECT_NE(worldKey(edit, QStringLiteral("ft"), WorldKeyParts::room), worldKey(edit, QStringLiteral("m"), WorldKeyParts::room));
}

}  // namespace space_monitor_logic_test
