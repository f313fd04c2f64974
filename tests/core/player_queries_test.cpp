#include "core/player_queries.h"

#include <gtest/gtest.h>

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
