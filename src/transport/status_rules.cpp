/*
 * Maps loudness and volume numbers to the texts, tones and fader positions shown, without keeping
 * state.
 */
#include "transport/status_rules.h"

#include "core/number_text.h"

#include <cmath>

std::string loudnessValueText(float lufs) {
  if (lufs <= -70.0f) return "\u2013";
  return formatC("%.1f", static_cast<double>(lufs));
}

LoudnessTone loudnessTone(float lufs) { return lufs > -9.0f ? LoudnessTone::orange : LoudnessTone::plain; }

LoudnessTone integratedLoudnessTone(float lufs) {
  if (lufs > -9.0f) return LoudnessTone::orange;
  // −13.2 is 0.8 away and green; −15 is exactly 1 away and plain.
  return std::fabs(lufs + 14.0f) < 1.0f ? LoudnessTone::green : LoudnessTone::plain;
}

float masterFaderDB(float volume) { return volume > 0.0001f ? 20.0f * std::log10(volume) : masterFaderMinDB; }

// The inverse of masterFaderDB() above the floor: −20 dB gives 0.1, and 0.1 gives −20 dB.
float masterFaderVolume(float level_db) {
  if (level_db <= masterFaderMinDB) return 0.0f;
  return std::pow(10.0f, level_db / 20.0f);
}

std::string masterLevelText(bool muted, float volume) {
  // Muting wins over the volume, whatever its value.
  if (muted) return "MUTE";
  if (volume <= 0.0001f) return "\u2212\u221E";
  return formatC("%.1f", static_cast<double>(20.0f * std::log10(volume)));
}

std::string deviceEntryTitle(bool current, const std::string& name) { return (current ? "\u2713 " : "   ") + name; }
