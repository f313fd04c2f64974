#include "mixer/physics.h"

#include "core/log.h"
#include "core/number_text.h"
#include "core/player_state.h"
#include "mixer/physics_settings.h"
#include "mixer/room.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

double lengthOf(float x, float y, float z) {
  const double dx = x, dy = y, dz = z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Estimates with a gap outside (2 ms, 0.5 s) carry no speed: the first update,
// a pause, or two updates of the same tick.
constexpr double minGap_s = 0.002;
constexpr double maxGap_s = 0.5;
constexpr double newEstimateWeight = 0.4;
constexpr double keptShare = 0.6;

}  // namespace

double physicsDistanceGain(double units) {
  const double r = distanceRolloff.load(std::memory_order_relaxed);
  if (!(r > 0.0) || physicsBypass.load(std::memory_order_relaxed)) return 1.0;
  return 1.0 / (1.0 + r * (std::max(units, 1.0) - 1.0));
}

void physicsDopplerUpdate(const std::string& key, float x, float y, float z) {
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  physicsDopplerUpdateAt(key, x, y, z, now);
}

void physicsDopplerUpdateAt(const std::string& key, float x, float y, float z, double now_s) {
  const double d = worldScale.load(std::memory_order_relaxed) * lengthOf(x, y, z);
  double raw = 0.0;
  const auto lastDistance = physicsLastDistance.find(key);
  const auto lastTime = physicsLastTime.find(key);
  if (worldEnabled.load(std::memory_order_relaxed) && physicsDopplerOn.load(std::memory_order_relaxed) &&
      !physicsBypass.load(std::memory_order_relaxed) && lastDistance != physicsLastDistance.end() &&
      lastTime != physicsLastTime.end()) {
    const double gap = now_s - lastTime->second;
    if (gap > minGap_s && gap < maxGap_s) {
      const double approach = (lastDistance->second - d) / gap;  // m/s, positive while closing in
      const double c = speedOfSoundMS - approach;
      const double ratio = c <= 1.0 ? 4.0 : std::clamp(speedOfSoundMS / c, 0.25, 4.0);
      raw = 12.0 * std::log2(ratio) * newEstimateWeight;
    }
  }
  const auto previous = physicsDopplerShift.find(key);
  const double shift = raw + keptShare * (previous == physicsDopplerShift.end() ? 0.0 : previous->second);
  physicsDopplerShift[key] = shift;
  physicsLastDistance[key] = d;
  physicsLastTime[key] = now_s;
}

TALVENPhysicsSample physicsSample(const std::string& key) {
  TALVENPhysicsSample sample;
  sample.id = key;
  const auto stored = trackPositions.find(key);
  const TALVENPosition p = stored == trackPositions.end() ? TALVENPosition{} : stored->second;
  const double units = lengthOf(p.x, p.y, p.z);
  const double metres = worldScale.load(std::memory_order_relaxed) * units;
  const bool bypass = physicsBypass.load(std::memory_order_relaxed);
  sample.distanceM = roundToDecimals(metres, 2);
  if (distanceRolloff.load(std::memory_order_relaxed) > 0.0f && !bypass) {
    const double g = physicsDistanceGain(units);
    sample.gainDB = g > 1e-5 ? roundToDecimals(20.0 * std::log10(g), 1) : -99.0;
  }
  if (const auto shift = physicsDopplerShift.find(key); shift != physicsDopplerShift.end())
    sample.dopplerCents = roundToDecimals(shift->second, 1);
  if (physicsDelayOn.load(std::memory_order_relaxed) && !bypass)
    sample.delayMS = roundToDecimals(std::max(metres, 0.0) / speedOfSoundMS * 1000.0, 1);
  sample.active = worldEnabled.load(std::memory_order_relaxed) && !bypass;
  sample.outside = isOutsideWorld(p.x, p.y, p.z);
  return sample;
}

std::vector<TALVENPhysicsSample> physicsSamples(const std::vector<std::string>& keys) {
  std::vector<TALVENPhysicsSample> samples;
  samples.reserve(keys.size());
  for (const auto& key : keys) samples.push_back(physicsSample(key));
  return samples;
}

void setPhysicsBypass(bool on) {
  physicsBypass.store(on, std::memory_order_relaxed);
  spaceMonitorPhysBypassHook(on);
  pushAllObjectPositions();
  talvenLog(TALVENLogLevel::info, std::string("Physik-Bypass: ") + (on ? "AUS (trocken)" : "AN"));
}

void pushAllObjectPositions() {
  // A copy: the engine's setter stores positions into the same table.
  const auto positions = trackPositions;
  for (const auto& [key, p] : positions) engineSetPositionHook(key, p.x, p.y, p.z);
}

TALVENPhysicsPreset physicsPresetFlags(const std::string& preset) {
  if (preset == "music") return {true, true, false, false, 3.0};
  if (preset == "realistic") return {true, true, true, true, 6.0};
  return {};
}
