#pragma once
// The stateful motion figures: pendulums, a bouncing ball, a spring, random
// jumps and walks and three strange attractors, each advanced in fixed steps
// from a small state record. 32-bit float arithmetic as for the closed-form
// figures. Pure functions of their arguments; allocation-free, any thread.
#include "core/keyframe.h"

#include <cstdint>
#include <span>
#include <string_view>

// One object's generator state. Lengths in room units, times in seconds.
struct PatternState {
  TALVENPosition pos;                // position, or the attractor point in its own units
  TALVENPosition vel;                // velocity, room units per second (gbounce, spring, rndwalk)
  uint64_t seed = 0x2545F4914F6CDD1D;  // random generator; the same for every fresh state
  int64_t lastBeat = -1;             // beat index of the last random jump
  float phase = 0;                   // running time of the oscillators
  float acc = 0;                     // step time credited but not yet spent
  TALVENPosition lastPos;            // the last output offset
  friend bool operator==(const PatternState&, const PatternState&) = default;
};

// The sixteen stateful ids, in catalogue order.
std::span<const std::string_view> statefulPatternIds() noexcept;

// Whether a pattern id, as the track stores it (before alias resolution), names
// a stateful figure.
bool isStatefulPattern(std::string_view id) noexcept;

// One random draw: advances the seed by the 64-bit xorshift 13/7/17 and gives
// u = (seed mod 10000) / 10000, so 0 ≤ u ≤ 0.9999.
float patternRandomDraw(uint64_t& seed) noexcept;

// Advances the state by one step of dt seconds and gives the generator's output
// offset. scale is the figure's size (the track's radius; 1 for thumbnails);
// beatIndex counts whole beats since the clip start, and the random jumps
// happen when it changes. An id that is not stateful leaves the state as it is
// and gives its pos.
TALVENPosition stepStatefulPattern(std::string_view id, PatternState& state, int64_t beatIndex, float dt,
                                   float scale) noexcept;
