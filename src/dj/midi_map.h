#pragma once
// MIDI map files: which controller messages drive which DJ actions ("in"
// rows) and which action values light which controls ("out" rows). One JSON
// object per file; every key is read on its own and falls back to its default.
// Plain C++; any thread.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The state of "toggle", "rel" and "rel64" rows, keyed by the map's id, "/"
// and the row's action, so rows of one action share it. Owned by the thread
// that routes received messages.
struct MidiRowStates {
  std::unordered_map<std::string, bool> toggles;
  std::unordered_map<std::string, float> accum;  // 0 to 1, before scale and offset
};

struct TLVMidiRow {
  std::string type = "cc";  // "note", "cc" or "pb"
  int64_t ch = 1;           // 1 to 16; 0 on an input row: any channel
  int64_t num = 0;          // note or controller number; 0 for "pb"
  std::string mode = "abs"; // "abs", "trig", "toggle", "rel", "rel64" or "pb"
  std::string action;       // the DJ action's name
  float scale = 1.0f;       // an input row's value × scale + offset
  float offset = 0.0f;
  std::string dir = "in";   // "in": controller to action; "out": action to controller
  int64_t on = 127;         // data value an output row sends for on
  int64_t off = 0;          // and for off

  // One row object; a missing key or one of the wrong JSON type takes its default.
  static TLVMidiRow decode(const nlohmann::json& object);
  // The value of a received raw value (0 to 127, pitch bend 0 to 16383) by the
  // row's mode, before scale and offset; none when the message dispatches
  // nothing (a release of "trig" or "toggle"). Moves the row's state.
  std::optional<float> normalizedValue(int raw, const std::string& key, MidiRowStates& states) const;

  bool operator==(const TLVMidiRow&) const = default;
};

struct TLVMidiMap {
  std::string id;      // shown beside a bound source; first half of the row state keys
  std::string device;  // the controller's description
  std::string match;   // text a port's display name contains (any case) to bind; empty: none
  std::vector<TLVMidiRow> rows;

  bool operator==(const TLVMidiMap&) const = default;
};

