#pragma once
// Trigger keys: dotted texts naming a source of values 0 … 1 on the trigger bus
// ("session.beat", "sensor.tilt.left", "app.custom", …). The catalogue of the
// keys the studio offers with their symbols, the short form the views show,
// and the split into value keys (levels held over time) and impulse keys
// (short pulses). Plain functions over constant tables; any thread.
#include <array>
#include <string_view>

struct TlvTriggerCatalogueEntry {
  std::string_view key;
  std::string_view symbol;  // symbol name shown beside the key
};

// The 32 keys the studio offers, in the order the key pickers list them and a
// new trigger takes them.
extern const std::array<TlvTriggerCatalogueEntry, 32> triggerCatalogue;

// The families' prefixes in the order shortTriggerKey tests them.
inline constexpr std::array<std::string_view, 6> triggerKeyPrefixes{"sensor.", "session.", "env.",
                                                                    "bio.",    "gps.",     "app."};

// The key without the first prefix of triggerKeyPrefixes that it begins with
// (only one is removed); a key with none stays whole.
std::string_view shortTriggerKey(std::string_view key);

// False for value keys: those beginning with "sensor.tilt", "sensor.head",
// "env.", "bio." or "gps.heading", and "sensor.orient.deg", "gps.speed",
// "gps.altitude", "sensor.pinch". Every other key, the empty one too, is an
// impulse key.
bool isImpulseTrigger(std::string_view key);
