/*
 * Reads one map row from JSON and turns a raw controller value into an action value by the row's
 * mode. Decoding starts from a default row and overwrites only what the object supplies. Toggle
 * and encoder state lives in the caller's MidiRowStates under the caller's key.
 */
#include "dj/midi_map.h"

#include "core/json_lenient.h"

#include <nlohmann/json.hpp>

#include <algorithm>

TLVMidiRow TLVMidiRow::decode(const nlohmann::json& object) {
  TLVMidiRow row;
  row.type = lenientText(object, "type").value_or(row.type);
  row.ch = typedWhole(object, "ch").value_or(row.ch);
  row.num = typedWhole(object, "num").value_or(row.num);
  row.mode = lenientText(object, "mode").value_or(row.mode);
  row.action = lenientText(object, "action").value_or(row.action);
  row.dir = lenientText(object, "dir").value_or(row.dir);
  row.on = typedWhole(object, "on").value_or(row.on);
  row.off = typedWhole(object, "off").value_or(row.off);
  row.scale = typedFloat(object, "scale").value_or(row.scale);
  row.offset = typedFloat(object, "offset").value_or(row.offset);
  return row;
}

std::optional<float> TLVMidiRow::normalizedValue(int raw, const std::string& key, MidiRowStates& states) const {
  // One encoder detent moves an accumulated value by 1/127, from 0.5 at first.
  const auto accumulate = [&](int step) {
    // An existing value is left alone, so 0.5 counts only for a new key: a first step of 3 gives
    // about 0.524. The clamped value is stored, so turning back from an end acts at once.
    const auto entry = states.accum.try_emplace(key, 0.5f).first;
    const float a = std::min(entry->second + static_cast<float>(step) / 127.0f, 1.0f);
    entry->second = std::max(a, 0.0f);
    return entry->second;
  };
  if (mode == "trig") return raw >= 1 ? std::optional(1.0f) : std::nullopt;
  if (mode == "toggle") {
    if (raw == 0) return std::nullopt;
    // A new key starts as false, so the first press gives 1 and the second 0.
    bool& state = states.toggles[key];
    const bool was = state;
    state = !was;
    return was ? 0.0f : 1.0f;
  }
  // Two's complement: 1 to 63 turn up, 127 is one step down, 64 is 64 down.
  if (mode == "rel") return accumulate(raw < 64 ? raw : raw - 128);
  // 64 is the centre: 65 one step up, 63 one step down.
  if (mode == "rel64") return accumulate(raw - 64);
  // A "pb" row left in mode "abs" must land here: divided by 127, a full bend would give 129.
  if (mode == "pb" || type == "pb") return static_cast<float>(raw) / 16383.0f;
  return static_cast<float>(raw) / 127.0f;
}
