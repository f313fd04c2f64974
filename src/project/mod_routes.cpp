/*
 * Sums modulation routes into one set of offsets for a moment in time. The routes share a single
 * sine value, and each adds it, scaled by its own amount, to its destination. hashPhase separately
 * turns a text into a repeatable number from 0 to below 1.
 */
#include "project/mod_routes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::string_view lfoSource = "lfo";

// The float nearest 6.283185, one step below the float nearest 2π; stored
// projects move by it.
constexpr float lfoTurn = 6.283185f;

float* destination(TLVModOffsets& sums, std::string_view name) noexcept {
  if (name == "x") return &sums.x;
  if (name == "y") return &sums.y;
  if (name == "z") return &sums.z;
  if (name == "width") return &sums.width;
  if (name == "size") return &sums.size;
  if (name == "gain") return &sums.gain;
  if (name == "divergence") return &sums.divergence;
  return nullptr;
}

}  // namespace

float hashPhase(std::string_view text) noexcept {
  if (text.empty()) return 0.603f;
  // Nineteen digits: one short of the usual FNV-1a offset basis, on purpose.
  uint64_t h = 1469598103934665603ULL;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    // Unsigned overflow wraps modulo 2^64, which the hash relies on.
    h *= 1099511628211ULL;
  }
  return static_cast<float>(h % 1000) / 1000.0f;
}

TLVModOffsets evaluateModRoutes(std::span<const TALVENModRouteDTO> routes, double time_s, float lfoHz,
                                float phase) noexcept {
  // At 0.25 s, 1 Hz and phase 0 this is a quarter turn, so v is about 1 and an amount of 0.5 adds
  // about 0.5.
  const float v = std::sin((static_cast<float>(time_s) * lfoHz + phase) * lfoTurn);
  TLVModOffsets sums;
  for (const TALVENModRouteDTO& route : routes) {
    if (route.src != lfoSource) continue;
    // Routes to one destination add up; an unknown name yields null and is skipped.
    if (float* sum = destination(sums, route.dst)) *sum += v * route.amt;
  }
  return sums;
}

bool hasLFORoute(std::span<const TALVENModRouteDTO> routes) noexcept {
  return std::ranges::any_of(routes, [](const TALVENModRouteDTO& route) { return route.src == lfoSource; });
}
