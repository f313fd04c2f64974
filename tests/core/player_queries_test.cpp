/*
 * Checks the small questions asked of the player's shared state: listener yaw, mixer level, engine
 * state, times and track positions. The state is global, so the tests set it directly and put back
 * most of what they changed.
 */
#include "core/player_queries.h"

#include "core/player_state.h"

#include <gtest/gtest.h>

namespace player_queries_test {

TEST(PlayerQueries, ListenerYawIgnoresSmallTurns) {
  int pushes = 0;
  pushAllObjectPositionsHook.fill([&] { ++pushes; });
  listenerYaw = 0.0f;
  const struct {
    float yaw, expectedYaw;
    int expectedPushes;
  } steps[] = {{0.005f, 0.0f, 0}, {-0.008f, 0.0f, 0}, {0.01f, 0.01f, 1}, {0.0f, 0.0f, 2}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.yaw);
    setListenerYaw(step.yaw);
    EXPECT_EQ(listenerYaw.load(), step.expectedYaw);
    EXPECT_EQ(pushes, step.expectedPushes);
  }
  pushAllObjectPositionsHook.clear();
}

TEST(PlayerQueries, StateAndTransport) {
  // 0.0001 would be -80 dB by the formula, but so small a volume already reads as the floor of
  // -120.
  for (const auto& [volume, db] : {std::pair{0.0f, -120.0f}, {0.0001f, -120.0f}, {2.0f, 6.0206f}, {1.0f, 0.0f}}) {
    mixerVolume = volume;
    EXPECT_NEAR(mixerVolumeDB(), db, 1e-4) << volume;
  }
  mixerVolume = 1.0f;

  engineState = TALVENState::paused;
  EXPECT_TRUE(isEnginePaused());
  EXPECT_FALSE(isEngineLoading());
  engineState = TALVENState::loading;
  EXPECT_TRUE(isEngineLoading());
  engineState = TALVENState::stopped;

  transportDuration = 10.0;
  transportTime = 12.5;
  EXPECT_EQ(transportRemaining(), 0.0);
  transportTime = 4.0;
  EXPECT_EQ(transportRemaining(), 6.0);
  EXPECT_EQ(displayTime(), 4.0);
  scrubTime = 0.0;
  EXPECT_EQ(displayTime(), 0.0);  // a scrub at the very start still counts
  // A negative scrub time means that no scrub is active.
  scrubTime = -1.0;
  transportTime = 0.0;
  transportDuration = 0.0;

  trackPositions = {{"a", {1, 0, 0}}, {"STR/b", {0, 0, 2}}, {"c", {0, 0, 3}}};
  // The predicate says what stays: "STR/b" fails on its prefix, "c" because 3 is not below 3.
  filterTrackPositions([](const std::string& id, const TALVENPosition& p) { return !id.starts_with("STR/") && p.z < 3; });
  ASSERT_EQ(trackPositions.size(), 1u);
  EXPECT_TRUE(trackPositions.contains("a"));
  trackPositions.clear();
}

}  // namespace player_queries_test
