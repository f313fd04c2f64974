// The space monitor's wiring: the time driver's levels, the physics bypass,
// the engine's moves and the settings' ball style and size reach the shared
// hub and its scene; a pick places its handle in that scene.
#include "core/prefs.h"
#include "core/settings_mirrors.h"
#include "engine/engine.h"
#include "mixer/physics.h"
#include "mixer/time_driver.h"
#include "mixer/voice_mixer.h"
#include "motion/move_target.h"
#include "scene3d/space_monitor_hub.h"
#include "studio/wiring.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace space_monitor_wiring_test {

namespace {

// Pushes values in from the mixer, physics, settings and move-picking side and reads each result
// back from the one shared hub. The wiring call must come first, since it connects the hooks and
// the move target to that hub. Hub, mixer and hooks outlive the test, so what it changes is put
// back along the way. This timer never fires, so the driver ticks only when called directly.
class StillTimer final : public TALVENTickTimer {
 public:
  void start(double, std::function<void()>) override {}
  void stop() override {}
  bool isActive() const override { return false; }
};

TEST(SpaceMonitorWiring, ATimeDriverTickReachesTheHubsLevels) {
  SpaceMonitorHub& hub = SpaceMonitorHub::shared();
  TALVENMoveTarget target;
  wireSpaceMonitor(hub, target);
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  double clock = 0;
  TALVENTimeDriver driver(mixer, std::make_unique<StillTimer>(), [&clock] { return clock; });
  QSignalSpy published(&hub, &SpaceMonitorHub::levelsChanged);
  mixer.channelMeters()[2].store(0.5f);
  mixer.isPlaying = true;
  clock += 0.1;
  driver.tick();
  mixer.isPlaying = false;
  // Zeroed before the hub is read, so the 0.5 found there must be the value the tick published.
  mixer.channelMeters()[2].store(0.0f);
  ASSERT_EQ(hub.levels().size(), mixer.channelMeters().size());
  EXPECT_EQ(hub.levels()[2], 0.5f);
  EXPECT_EQ(published.count(), 1);

  spaceMonitorPhysBypassHook(true);
  EXPECT_TRUE(hub.physBypass());
  spaceMonitorPhysBypassHook(false);

  hub.space().rebuildObjects({{"trk_1", 1}});
  spaceMonitorMoveObjectHook("trk_1", 1, 2, 3);
  // The scene mirrors x: a move to 1, 2, 3 lands at -1, 2, 3.
  EXPECT_EQ(hub.space().objBalls.at("trk_1")->position(), (TALVENVec3{-1, 2, 3}));
  // Dimmed first, so that an opacity of 1 afterwards proves the hook acted.
  hub.space().objBalls.at("trk_1")->setOpacity(0.3);
  refreshSpaceBallStyleHook();
  EXPECT_EQ(hub.space().objBalls.at("trk_1")->opacity(), 1);
  // The size hook takes no argument, so the scale must be set before it runs.
  ballScaleSpace = 2.0f;
  applySpaceBallSizeHook();
  EXPECT_NEAR(std::get<TALVENSphereShape>(hub.space().objBalls.at("trk_1")->geometry()->shape).radius, 0.22, 1e-9);
  ballScaleSpace = 1.0f;
  hub.space().rebuildObjects({});

  target.begin(QStringLiteral("Orbit · 2"), {2, 1, 0}, {});
  ASSERT_TRUE(hub.space().moveHandle);
  EXPECT_EQ(hub.space().moveHandle->position(), (TALVENVec3{-2, 1, 0}));
  target.cancel();
  EXPECT_FALSE(hub.space().moveHandle);

  spaceMonitorLevelsHook.clear();
  spaceMonitorPhysBypassHook.clear();
  spaceMonitorMoveObjectHook.clear();
  refreshSpaceBallStyleHook.clear();
  applySpaceBallSizeHook.clear();
}

}  // namespace

}  // namespace space_monitor_wiring_test
