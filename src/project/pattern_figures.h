#pragma once
// The closed-form motion figures: a pure function of a phase in [0, 1] per base
// id, and the transform (stretch, tilts, offsets) that places every figure in
// the room. All arithmetic is 32-bit float, operation by operation, so that a
// figure gives the same bits wherever it is evaluated (the hash figures depend
// on it). Pure, allocation-free and callable from any thread.
#include "core/keyframe.h"
#include "project/pattern_params.h"

#include <string_view>

// The constants of the figures: a whole turn is 6.283185 (not the float
// nearest 2π) and a half turn 3.1415925, in radians.
inline constexpr float patternTurn = 6.283185f;
inline constexpr float patternHalfTurn = 3.1415925f;

// The raw figure of a base id at a phase; reads only radius, height, dir, a and
// b. An id without a figure (an alias not yet resolved, a stateful id, an
// unknown text) gives (0, height, 0).
TALVENPosition evaluatePattern(std::string_view id, const PatternParams& params, float phase) noexcept;

// Steps 2 to 6 of the placement: stretch, tilt about x, y and z (each only when
// non-zero, about the room origin), then offX and offZ. y is never offset.
TALVENPosition transformPatternPoint(TALVENPosition point, const PatternParams& params) noexcept;

// The figure as the driver and the previews place it: with dir 0 the figure
// runs forward to the middle of the cycle and back at speed 1 (ping-pong),
// then the transform.
TALVENPosition patternPosition(std::string_view id, const PatternParams& params, float phase) noexcept;
