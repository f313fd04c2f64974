#pragma once
// Evaluation of a track's modulation routes: one low-frequency sine per track,
// its phase taken from the track id so that tracks at the same rate do not move
// in step, scaled by each route's amount and summed per destination. 32-bit
// float arithmetic. Pure and allocation-free; any thread.
#include "project/mod_route.h"

#include <span>
#include <string_view>

// The sums per destination. x, y and z are room units (the room spans −1 … 1).
struct TLVModOffsets {
  float x = 0, y = 0, z = 0, width = 0, size = 0, gain = 0, divergence = 0;
  friend bool operator==(const TLVModOffsets&, const TLVModOffsets&) = default;
};

// The oscillator phase of a text in [0, 1), a multiple of 0.001: a 64-bit FNV-1a
// hash of its UTF-8 bytes from a start value of our own (stored projects depend
// on it), modulo 1000; 0.603 for the empty text.
float hashPhase(std::string_view text) noexcept;

// Every "lfo" route adds sin(2π(t·lfoHz + phase)) × its amount to its
// destination; other sources and unknown destinations (names compared exactly)
// add nothing.
TLVModOffsets evaluateModRoutes(std::span<const TALVENModRouteDTO> routes, double time_s, float lfoHz,
                                float phase) noexcept;

// Whether any route has the source "lfo".
bool hasLFORoute(std::span<const TALVENModRouteDTO> routes) noexcept;
