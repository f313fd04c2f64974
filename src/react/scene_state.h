#pragma once
// The scene-wide mute and solo claims that running step sequences make on
// objects, with their level fades, and each object's gain factor for a tick.
// Levels are linear 0 … 1; fades run linearly in decibels with -100 dB as
// silence; times are milliseconds. One shared instance for the life of the
// process. Main thread only.
//
// Solo claims are made and dropped directly on the fields by the "solo" step.
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TALVENSceneState {
 public:
  struct FadeVal {
    float target = 1;     // level the fade goes to
    float current = 1;    // level now
    double remainMS = 0;  // left of the fade; 0 or less: the level jumps to target at the next advance
    friend bool operator==(const FadeVal&, const FadeVal&) = default;
  };

  static TALVENSceneState& shared();

  // Every object with an entry is soloed (the entries' levels are not used).
  std::map<std::string, FadeVal, std::less<>> solo;
  // Per-object mute levels and fades; an object without entry is at level 1.
  std::map<std::string, FadeVal, std::less<>> mute;
  float soloAmount = 0;          // level of the objects not soloed while any solo claim exists
  double pendingSoloFade = 0;    // ms; fade of the next change of the duck, taken by the next advance
  float soloDuckCurrent = 1;     // level of the objects not soloed, now
  double soloDuckRemain = 0;     // ms left of the running duck fade; 0 or less: none

  // Starts a mute (on) or unmute fade of fadeMS. A mute starts from the
  // object's level (1 without entry); an unmute of 0 ms or less removes the
  // entry at once, a longer one starts from the level (0 without entry).
  void setMute(const std::string& id, bool on, double fadeMS);
  // Gives back one sequence's claims: the solo ids leave `solo`, the mute ids
  // that have an entry fade back to 1 over at least 120 ms.
  void releaseClaims(const std::vector<std::string>& soloIDs, const std::vector<std::string>& muteIDs);
  // Drops every claim and fade (with a log line when there was any).
  void clear();
  // One tick of the duck and of every mute fade, dtMS after the last.
  void advanceFades(double dtMS);
  // The object's level for this tick: its mute level, times the duck when
  // another object is soloed.
  float gainFactor(std::string_view id) const;
};

// One step of a decibel fade from `from` to `to`: the fraction dtMS of the
// remaining time `remain` (ms), which it shortens; at once when remain ≤ 0.
float dbFadeStep(double& remain, float from, float to, double dtMS);
