#pragma once
// The JSON form of the project's keyframe movements, as spatial.json's
// "movements" and the live push carry them: a list of {"track_id", "keyframes"}
// objects, each keyframe {"time", "interpolation", "position" {"x", "y", "z"},
// "volume", "pitch_shift"} with the optional values only when present. Any thread.
#include "project/edit_track.h"

#include <optional>
#include <span>
#include <string>

namespace keyframeKeys {
inline constexpr char trackId[] = "track_id";
inline constexpr char keyframes[] = "keyframes";
inline constexpr char time[] = "time";
inline constexpr char interpolation[] = "interpolation";
inline constexpr char position[] = "position";
inline constexpr char x[] = "x";
inline constexpr char y[] = "y";
inline constexpr char z[] = "z";
inline constexpr char volume[] = "volume";
inline constexpr char pitchShift[] = "pitch_shift";
}  // namespace keyframeKeys

// The movements as compact JSON text (no blanks, keys in the order above),
// numbers in their shortest text (floats as floats). None when a number is not
// finite, which JSON cannot hold.
std::optional<std::string> compactMovementsJSON(std::span<const EditMovement> movements);
