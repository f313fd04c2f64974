/*
 * Keeps the mute and solo levels and moves them tick by tick. setMute and releaseClaims mostly set
 * targets and remaining times; advanceFades then moves the levels and gainFactor reads them, so a
 * tick has to advance before it reads. Both the duck and the mutes fade through dbBetween.
 */
#include "react/scene_state.h"

#include "core/log.h"
#include "platform/thread_checks.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float silentLevel = 0.00001f;  // at or below it a level is -100 dB
constexpr float silenceDB = -100.0f;
constexpr double shortestClaimReleaseMS = 120;
constexpr float finishedUnmuteLevel = 0.999f;

float levelDB(float level) { return level <= silentLevel ? silenceDB : 20.0f * std::log10(level); }

float dbLevel(float db) { return db <= silenceDB ? 0.0f : std::pow(10.0f, db / 20.0f); }

// The level at the fraction f of the way from `from` to `to`, in dB.
float dbBetween(float from, float to, float f) {
  // From 1 to 0 the target counts as -100 dB, so halfway is -50 dB, a level of about 0.0032; at f
  // = 1 dbLevel returns exactly 0.
  const float fromDB = levelDB(from);
  return dbLevel(fromDB + (levelDB(std::max(to, silentLevel)) - fromDB) * f);
}

}  // namespace

TALVENSceneState& TALVENSceneState::shared() {
  static TALVENSceneState state;
  return state;
}

void TALVENSceneState::setMute(const std::string& id, bool on, double fadeMS) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto it = mute.find(id);
  if (on) {
    // A fade already running is taken over at its current level, so the level does not jump.
    mute.insert_or_assign(id, FadeVal{0.0f, it != mute.end() ? it->second.current : 1.0f, fadeMS});
  } else if (fadeMS <= 0) {
    if (it != mute.end()) mute.erase(it);
  } else {
    mute.insert_or_assign(id, FadeVal{1.0f, it != mute.end() ? it->second.current : 0.0f, fadeMS});
  }
}

void TALVENSceneState::releaseClaims(const std::vector<std::string>& soloIDs,
                                     const std::vector<std::string>& muteIDs) {
  TALVEN_ASSERT_MAIN_THREAD();
  for (const std::string& id : soloIDs) solo.erase(id);
  for (const std::string& id : muteIDs) {
    const auto it = mute.find(id);
    if (it == mute.end()) continue;
    it->second.target = 1;
    // A shorter or finished fade is stretched to 120 ms; one with 500 ms left keeps them.
    it->second.remainMS = std::max(it->second.remainMS, shortestClaimReleaseMS);
  }
}

void TALVENSceneState::clear() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (solo.empty() && mute.empty()) return;
  talvenLog(TALVENLogLevel::info, "🔇 Szenen-Zustand geraeumt (" + std::to_string(solo.size()) + " solo, " +
                                      std::to_string(mute.size()) + " mute)");
  solo.clear();
  mute.clear();
  soloAmount = 0;
  soloDuckCurrent = 1;
  soloDuckRemain = 0;
}

void TALVENSceneState::advanceFades(double dtMS) {
  TALVEN_ASSERT_MAIN_THREAD();
  const float duckTarget = solo.empty() ? 1.0f : soloAmount;
  if (soloDuckCurrent != duckTarget) {
    if (pendingSoloFade > 0 && soloDuckRemain <= 0) soloDuckRemain = pendingSoloFade;
    soloDuckCurrent = dbFadeStep(soloDuckRemain, soloDuckCurrent, duckTarget, dtMS);
  }
  // Cleared even when the duck did not move, so a fade time does not carry over to a later tick.
  pendingSoloFade = 0;

  for (auto it = mute.begin(); it != mute.end();) {
    FadeVal& fade = it->second;
    float level = fade.target;
    if (fade.remainMS > 0) {
      // The fraction is of the time left, which keeps the slope even: from 0 to -100 dB over 100
      // ms, ticks of 20 ms take 20/100 of 100 dB, then 20/80 of the remaining 80 dB, reaching -20
      // and -40 dB.
      const auto f = static_cast<float>(std::min(dtMS / fade.remainMS, 1.0));
      level = dbBetween(fade.current, fade.target, f);
      fade.remainMS = std::max(fade.remainMS - dtMS, 0.0);
    }
    // No entry means level 1, so a finished unmute is erased; the threshold leaves room for
    // rounding in the decibel conversion.
    if (fade.target >= 1 && level >= finishedUnmuteLevel) {
      it = mute.erase(it);
    } else {
      fade.current = level;
      ++it;
    }
  }
}

float TALVENSceneState::gainFactor(std::string_view id) const {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto muted = mute.find(id);
  float level = muted != mute.end() ? muted->second.current : 1.0f;
  if (!solo.empty() && !solo.contains(id)) level *= soloDuckCurrent;
  return level;
}

float dbFadeStep(double& remain, float from, float to, double dtMS) {
  if (remain <= 0) return to;
  const auto f = static_cast<float>(std::min(dtMS / remain, 1.0));
  remain = std::max(remain - dtMS, 0.0);
  return dbBetween(std::max(from, silentLevel), to, f);
}
