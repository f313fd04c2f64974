#include "core/player_state.h"

#include "core/partner_key.h"
#include "core/spatial.h"
#include "platform/thread_checks.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

void resendStoredPosition(const std::string& trackId) {
  const auto stored = trackPositions.find(trackId);
  if (stored == trackPositions.end()) return;
  const TALVENPosition p = stored->second;  // the engine writes the table again
  engineSetPositionHook(trackId, p.x, p.y, p.z);
}

}  // namespace

float talvenTrackFocus(const std::string& trackId) {
  const auto entry = trackFocus.find(trackId);
  if (entry != trackFocus.end() && entry->second > 0) return entry->second;
  return globalFocus.load(std::memory_order_relaxed);
}

void talvenSetSpread(const std::string& trackId, float spread) {
  TALVEN_ASSERT_MAIN_THREAD();
  const float stored = std::min(std::max(spread, 0.0f), 1.0f);
  trackSpreads[trackId] = stored;
  onSpreadChanged(trackId, stored);
  resendStoredPosition(trackId);
}

void talvenSetTrackFocus(const std::string& trackId, float focus) {
  TALVEN_ASSERT_MAIN_THREAD();
  trackFocus[trackId] = focus;
  mixerSetFocusHook(trackId, focus);
  mixerSetFocusHook(partnerKey(trackId), focus);
  resendStoredPosition(trackId);
}

void talvenSetOutputVolume(float volume) {
  TALVEN_ASSERT_MAIN_THREAD();
  const float clamped = std::clamp(volume, 0.0f, 1.0f);
  masterVolume.store(clamped, std::memory_order_relaxed);
  // A snapshot: the engine's set-volume writes the table while we walk it.
  const auto volumes = trackVolumes;
  for (const auto& [trackId, trackVolume] : volumes) engineSetVolumeHook(trackId, trackVolume);
}

void talvenSetMixerVolume(float volume) {
  const float clamped = std::clamp(volume, 0.0f, 2.0f);
  mixerVolume.store(clamped, std::memory_order_relaxed);
}

bool talvenAnySolo() {
  return std::any_of(soloTracks.begin(), soloTracks.end(), [](const auto& e) { return e.second; });
}

float talvenEffectiveVolume(const std::string& trackId) { return talvenEffectiveVolume(trackId, talvenAnySolo()); }

float talvenEffectiveVolume(const std::string& trackId, bool anySolo) {
  const auto solo = soloTracks.find(trackId);
  if (anySolo && (solo == soloTracks.end() || !solo->second)) return 0.0f;
  const auto muted = mutedTracks.find(trackId);
  if (muted != mutedTracks.end() && muted->second) return 0.0f;
  const auto volume = trackVolumes.find(trackId);
  return (volume == trackVolumes.end() ? 0.0f : volume->second) * masterVolume.load(std::memory_order_relaxed);
}

bool talvenSetMovements(std::string_view movementsJson) {
  std::vector<TALVENMovement> movements;
  try {
    movements = decodeMovements(movementsJson);
  } catch (const std::exception&) {
    return false;
  }
  talvenSetMovementList(std::move(movements));
  return true;
}

void talvenSetMovementList(std::vector<TALVENMovement> movements) { engineSetMovementsHook(std::move(movements)); }

void talvenSetTrackVolume(const std::string& trackId, float volume) {
  TALVEN_ASSERT_MAIN_THREAD();
  engineSetVolumeHook(trackId, std::clamp(volume, 0.0f, 1.0f));
}

void talvenSetTrackPosition(const std::string& trackId, float x, float y, float z) {
  TALVEN_ASSERT_MAIN_THREAD();
  engineSetPositionHook(trackId, x, y, z);
}

void talvenSetTrackMuted(const std::string& trackId, bool muted) { engineSetMutedHook(trackId, muted); }

void talvenSetTrackSolo(const std::string& trackId, bool solo) { engineSetSoloHook(trackId, solo); }

void talvenSetTrackType(const std::string& trackId, TALVENTrackType type) { trackTypes[trackId] = type; }

void talvenSetReverb(const std::string& preset, float blend) {
  reverbPresetOverride = preset;
  reverbBlendOverride = std::clamp(blend, 0.0f, 1.0f);
  useSceneReverbBlend = false;
}

void talvenHoldTrackMotion(const std::string& trackId, float x, float y, float z) {
  trackMotionHeld[trackId] = true;
  engineSetPositionHook(trackId, x, y, z);
}

void talvenReleaseTrackMotion(const std::string& trackId) {
  trackMotionHeld.erase(trackId);
  onTrackMotionReleased(trackId);
}

double snapTime(double time_s, double framesPerSecond) {
  // std::round takes halves away from zero.
  if (snapMode == "off") return std::max(time_s, 0.0);
  if (snapMode == "grid") {
    const double step = std::max(snapGridStep, 0.01);
    return std::max(step * std::round(time_s / step), 0.0);
  }
  if (snapMode == "marker")
    return std::abs(time_s - snapMarkerTime) < 0.35 ? std::max(snapMarkerTime, 0.0) : std::max(time_s, 0.0);
  const double fps = std::max(framesPerSecond, 1.0);
  return std::max(std::round(fps * time_s) / fps, 0.0);
}

float dbToLinearFloor60(float level_db) {
  return level_db <= -60.0f ? 0.0f : std::pow(10.0f, level_db / 20.0f);
}

float meterFraction60(float level) {
  if (level <= 1e-7f) return 0.0f;
  return std::clamp((20.0f * std::log10(level) + 60.0f) / 60.0f, 0.0f, 1.0f);
}

float meterFraction(float level, float floor_db) {
  if (level <= 1e-6f) return 0.0f;
  return std::clamp((20.0f * std::log10(level) - floor_db) / -floor_db, 0.0f, 1.0f);
}

float levelDBFloor60(float level) { return level > 1e-4f ? 20.0f * std::log10(level) : -60.0f; }

bool isBallAudible(const std::string& trackId) {
  if (ballMutedTracks.contains(trackId)) return false;
  return ballSoloTracks.empty() || ballSoloTracks.contains(trackId);
}

bool isEnginePlaying() { return engineState.load(std::memory_order_relaxed) == TALVENState::playing; }

double transportProgress() {
  const double duration = transportDuration.load(std::memory_order_relaxed);
  return duration > 0 ? transportTime.load(std::memory_order_relaxed) / duration : 0.0;
}
