#pragma once
// The runtime's memory of one action of one object, for edge detection, the
// cooldown and the beat and time conditions. Never stored in a file. Plain value.
#include <cstdint>

struct TlvTriggerState {
  bool wasActive = false;  // the value was inside the window at the last evaluation
  double lastFireMS = 0;   // session time of the last fire, milliseconds
  int64_t fireCount = 0;   // fires since the state was made or last released
  int64_t lastBeat = -1;   // last beat index that fired or was held back by the cooldown
  double lastTimeSec = 0;  // session time at the last evaluation of a time condition, seconds
  friend bool operator==(const TlvTriggerState&, const TlvTriggerState&) = default;
};
