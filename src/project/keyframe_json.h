#pragma once
// The JSON form of the project's keyframe movements, as spatial.json's
// "movements" carry them: a list of {"keyframes", "track_id"}
// objects, each keyframe {"interpolation", "pitch_shift", "position" {"x", "y",
// "z"}, "time", "volume"} with the optional values only when present. Keys are
// written sorted, numbers in their shortest text (floats as floats; a whole
// number keeps one decimal zero). Any thread.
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

// The movements pretty-printed as a value nested `level` deep in a document
// indented by two spaces per level (the layout of the project files), so that
// the text can follow a key at that level. None when a number is not finite,
// which JSON cannot hold.
std::optional<std::string> prettyMovementsJSON(std::span<const EditMovement> movements, int level);
