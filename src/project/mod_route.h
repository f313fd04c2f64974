#pragma once
// One modulation route of a track: a source, a destination and the peak offset
// it adds there. Only the source "lfo" moves anything. Plain value; any thread.
#include <string>

struct TALVENModRouteDTO {
  std::string src;  // "lfo" is evaluated; other sources contribute nothing
  std::string dst;  // "x", "y", "z", "width", "size", "gain", "divergence"
  float amt = 0;    // peak offset; x, y, z in room units (the room spans −1 … 1)
  friend bool operator==(const TALVENModRouteDTO&, const TALVENModRouteDTO&) = default;
};
