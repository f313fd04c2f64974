#pragma once
// The texts and tones of the transport's status row: the live loudness values,
// the master fader in dB, the level text and the device menu's check prefix.
// Plain maths; any thread.
#include <string>

// "–" at or below −70 LUFS (nothing measured), else "%.1f".
std::string loudnessValueText(float lufs);

enum class LoudnessTone { plain, green, orange };
// Orange above −9 LUFS, else plain.
LoudnessTone loudnessTone(float lufs);
// As loudnessTone, and green strictly within 1 LU of −14 LUFS.
LoudnessTone integratedLoudnessTone(float lufs);

// The fader's range in dB.
inline constexpr float masterFaderMinDB = -60.0f;
inline constexpr float masterFaderMaxDB = 6.0f;

// The fader position of a linear master volume: 20·log10(v), −60 at or below 0.0001.
float masterFaderDB(float volume);
// The linear volume a fader position asks for, in single precision: 0 at or
// below −60 dB (the caller's volume setter clamps what lies above unity).
float masterFaderVolume(float level_db);

// "MUTE" while muted, "−∞" at or below 0.0001, else 20·log10(v) as "%.1f".
std::string masterLevelText(bool muted, float volume);

// A device menu entry's title: "✓ " before the current choice, three blanks
// before the others so that the names stay aligned.
std::string deviceEntryTitle(bool current, const std::string& name);
