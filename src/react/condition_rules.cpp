/*
 * Supplies display texts, hint keys and control lists for trigger sources, release modes and step
 * commands. The functions keep no state and mostly compare the given text with fixed names or
 * prefixes in order, where the first match wins and unknown text falls through to a default. A
 * prefix that contains another one therefore has to be tested before it.
 */
#include "react/condition_rules.h"

#include "core/number_text.h"

#include <algorithm>

namespace {

bool isOneOf(std::string_view source, std::initializer_list<std::string_view> keys) {
  return std::ranges::find(keys, source) != keys.end();
}

constexpr std::string_view fencePrefix = "gps.fence.";

}  // namespace

std::string rangeValueText(std::string_view source, float v) {
  // The unit's arithmetic in single precision, as the trigger values are held.
  const auto whole = [](const char* format, float value) { return formatC(format, static_cast<double>(value)); };
  // Maps 0 … 1 to -60 … 0 dB, so 0.5 reads "-30 dB".
  if (source.starts_with("env.noise")) return whole("%.0f dB", v * 60.0f - 60.0f);
  // Has to stand before "bio.hr", which is a prefix of "bio.hrv" and would show the value as bpm.
  if (source.starts_with("bio.hrv")) return whole("%.0f ms", v * 200.0f);
  // Maps 0 … 1 to 40 … 200 bpm, so 0.5 reads "120 bpm".
  if (source.starts_with("bio.hr")) return whole("%.0f bpm", v * 160.0f + 40.0f);
  if (source.starts_with("bio.steps")) return whole("%.0f%%", v * 100.0f);
  if (source.starts_with("bio.breath")) return v < 0.5f ? "aus" : "ein";
  if (isOneOf(source, {"gps.speed", "gps.altitude"})) return whole("%.0f%%", v * 100.0f);
  if (source.starts_with("gps.heading") || source.starts_with("sensor.orient.deg")) return whole("%.0f°", v * 360.0f);
  // The limits belong to the upper step: 0.33 is already "mittel" and 0.66 is "hell".
  if (source.starts_with("env.light")) return v < 0.33f ? "dunkel" : v < 0.66f ? "mittel" : "hell";
  if (source.starts_with("sensor.tilt") || source.starts_with("sensor.head") || source == "sensor.pinch")
    return whole("%.0f%%", v * 100.0f);
  return whole("%.2f", v);
}

std::optional<std::string_view> rangeHintKey(std::string_view source) {
  if (source.starts_with("env.noise")) return "react_hint_noise";
  if (source.starts_with("env.light")) return "react_hint_light";
  // Matches "bio.hrv" as well, so both share one hint.
  if (source.starts_with("bio.hr")) return "react_hint_hr";
  if (source == "gps.speed") return "react_hint_speed";
  if (source == "gps.altitude") return "react_hint_altitude";
  if (source.starts_with("gps.heading") || source.starts_with("sensor.orient.deg")) return "react_hint_deg";
  return std::nullopt;
}

std::string_view releaseHintKey(std::string_view release) {
  if (release == "hold") return "react_rel_hint_hold";
  if (release == "glide") return "react_rel_hint_glide";
  // Any other mode, an empty one included, gets this hint, in line with releaseRunningSequence,
  // which ends the sequence at once for such modes.
  return "react_rel_hint_snap";
}

// Tested without the final dot, so a bare "gps.fence" counts as a fence source, although
// fenceZoneText returns an empty zone for it.
bool isFenceSource(std::string_view source) { return source.starts_with("gps.fence"); }

std::string fenceZoneText(std::string_view source) {
  return source.starts_with(fencePrefix) ? std::string(source.substr(fencePrefix.size())) : std::string();
}

std::string fenceSource(std::string_view typed) {
  std::string zone;
  // Dots are dropped and spaces become underscores: "Old Town.2" gives "gps.fence.Old_Town2",
  // while a text of dots alone gives "gps.fence.zone". fenceZoneText returns the stored form,
  // underscores included.
  for (const char c : typed)
    if (c != '.') zone.push_back(c == ' ' ? '_' : c);
  return std::string(fencePrefix) + (zone.empty() ? std::string("zone") : zone);
}

std::span<const TlvStepControl> stepControls(std::string_view cmd) {
  using enum TlvStepControl;
  // The returned span only points at these arrays. They must stay static, or it would dangle after
  // the return.
  static constexpr TlvStepControl param[] = {paramPicker, modePicker, amount, time, easePicker};
  static constexpr TlvStepControl move[] = {modePicker, position, setInSpace, time, easePicker, jitter};
  static constexpr TlvStepControl doppler[] = {statePicker, amount};
  static constexpr TlvStepControl level[] = {modePicker, amount, time, easePicker};  // gain, spread
  static constexpr TlvStepControl pattern[] = {patternLabel, patternPicker};
  static constexpr TlvStepControl reset[] = {time, easePicker};
  static constexpr TlvStepControl solo[] = {statePicker, amount, fade, time};
  static constexpr TlvStepControl mute[] = {statePicker, fade};
  static constexpr TlvStepControl toggle[] = {statePicker};
  static constexpr TlvStepControl wait[] = {time};
  static constexpr TlvStepControl start[] = {duration};
  // A command without its own list gets one entry, none, rather than an empty span.
  static constexpr TlvStepControl other[] = {none};
  if (cmd == "param") return param;
  if (cmd == "move") return move;
  if (cmd == "doppler") return doppler;
  if (cmd == "gain" || cmd == "spread") return level;
  if (cmd == "pattern") return pattern;
  if (cmd == "reset") return reset;
  if (cmd == "solo") return solo;
  if (cmd == "mute") return mute;
  if (cmd == "toggle") return toggle;
  if (cmd == "wait") return wait;
  if (cmd == "start" || cmd == "retrigger") return start;
  return other;
}

double stepAmountMax(std::string_view cmd) {
  if (cmd == "doppler") return 4;
  if (cmd == "param" || cmd == "gain") return 2;
  // Unknown commands share this limit of 1 with the remaining ones.
  return 1;
}

std::string stepPickTitle(std::string_view label, std::string_view key, int64_t group, int64_t step) {
  // Indices count from 0 but are shown from 1: group 0, step 2 with no label and the key "k" gives
  // "k · 1.3".
  return std::string(label.empty() ? key : label) + " · " + std::to_string(group + 1) + "." +
         std::to_string(step + 1);
}
