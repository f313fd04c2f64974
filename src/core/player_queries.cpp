#include "core/player_queries.h"

#include <cmath>

namespace {
constexpr float kYawThreshold_rad = 0.008f;  // smaller head movements are not worth a re-pan of every object
}

void setListenerYaw(float yaw_rad) {
  if (!(std::fabs(yaw_rad - listenerYaw.load(std::memory_order_relaxed)) > kYawThreshold_rad)) return;
  listenerYaw.store(yaw_rad, std::memory_order_relaxed);
  pushAllObjectPositionsHook();
}
