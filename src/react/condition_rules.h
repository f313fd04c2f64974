#pragma once
// The arithmetic of a trigger's condition editor and of its step rows: the
// text of a value window bound for its source and the hint below the window,
// the hint of a release mode, the geofence zone of a source, which controls a
// step row shows for its command, and the title of a pick of a move step's
// target. Plain functions; any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A window bound (0 … 1) as the source's unit shows it: dB, ms, bpm, %, °,
// "aus"/"ein", "dunkel"/"mittel"/"hell", else "%.2f" of the bound. Computed
// in single precision, formatted in the C locale.
std::string rangeValueText(std::string_view source, float value);
// The key of the line below the value window for the source; none for
// sources without one.
std::optional<std::string_view> rangeHintKey(std::string_view source);
// The key of the text below the release picker: "hold" and "glide" their own,
// every other text the snap text.
std::string_view releaseHintKey(std::string_view release);

// A source that the zone row edits: one beginning with "gps.fence".
bool isFenceSource(std::string_view source);
// The zone the field shows: the text after "gps.fence.", empty when the
// source does not begin with it.
std::string fenceZoneText(std::string_view source);
// The source a typed zone gives: "gps.fence." + the text with blanks as "_"
// and dots removed; "gps.fence.zone" when that leaves nothing.
std::string fenceSource(std::string_view typed);

// The controls of a step row, left to right.
enum class TlvStepControl {
  paramPicker,
  modePicker,
  statePicker,
  easePicker,
  amount,      // amount block over the command's range
  time,        // the ms field while the step's time is above 0, else the beats field
  fade,        // the fade field
  duration,    // the duration field
  position,    // the three position fields
  setInSpace,  // the button that picks the target in the space monitor
  jitter,      // the jitter block
  patternLabel,
  patternPicker,
  none,  // the "—" of a command the row cannot edit
};
// By exact, case-sensitive comparison of the command; "—" alone for any other.
std::span<const TlvStepControl> stepControls(std::string_view cmd);
// The top of the amount slider of the command: 2, 4 or 1.
double stepAmountMax(std::string_view cmd);

inline constexpr std::array<std::string_view, 2> stepModes{"abs", "rel"};
inline constexpr std::array<std::string_view, 2> stepStates{"on", "off"};

// The title of a target pick: the sequence's label, else the trigger key; then
// " · " and the 1-based group and step, "drop · 1.1".
std::string stepPickTitle(std::string_view label, std::string_view key, int64_t group, int64_t step);
