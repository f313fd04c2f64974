#include "core/player_queries.h"

#include "core/player_state.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kYawThreshold_rad = 0.008f;  // smaller head movements are not worth a re-pan of every object
}

void setListenerYaw(float yaw_rad) {
  if (!(std::fabs(yaw_rad - listenerYaw.load(std::memory_order_relaxed)) > kYawThreshold_rad)) return;
  listenerYaw.store(yaw_rad, std::memory_order_relaxed);
  pushAllObjectPositionsHook();
}

float mixerVolumeDB() {
  const float volume = mixerVolume.load(std::memory_order_relaxed);
  return volume > 0.0001f ? 20.0f * std::log10(volume) : -120.0f;
}

bool isEnginePaused() { return engineState.load(std::memory_order_relaxed) == TALVENState::paused; }

bool isEngineLoading() { return engineState.load(std::memory_order_relaxed) == TALVENState::loading; }

double transportRemaining() {
  return std::max(transportDuration.load(std::memory_order_relaxed) - transportTime.load(std::memory_order_relaxed),
                  0.0);
}

double displayTime() {
  const double scrub = scrubTime.load(std::memory_order_relaxed);
  return scrub >= 0 ? scrub : transportTime.load(std::memory_order_relaxed);
}

void filterTrackPositions(const std::function<bool(const std::string&, const TALVENPosition&)>& keep) {
  std::erase_if(trackPositions, [&](const auto& entry) { return !keep(entry.first, entry.second); });
}
