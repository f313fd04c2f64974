/*
 * Moves a point from its base position towards a named shape by an amount from 0 to 1. morphShape
 * sorts out the do-nothing cases, caps the amount, lets shaped pick the formula by name and clamps
 * last, so a formula may leave the cube on its way. Each result follows from the arguments alone,
 * with no state kept between calls.
 */
#include "dj/deck_morph.h"

#include <algorithm>
#include <cmath>

namespace {

// One unit in the last place below the single-precision value nearest to pi.
constexpr float kMorphPi = 3.1415925f;

TALVENPosition turned(TALVENPosition p, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {p.x * c - p.z * s, p.y, p.x * s + p.z * c};
}

float scatterComponent(uint32_t u, uint32_t component) {
  // The component number 1 to 3 changes the bits before mixing, so one object's three axes start
  // from different numbers.
  uint32_t a = u ^ (19349663u * component);
  a ^= a >> 13;
  a *= 1274126177u;
  a ^= a >> 16;
  return static_cast<float>(a % 20001u) / 10000.0f - 1.0f;
}

TALVENPosition shaped(const std::string& shape, uint64_t index, TALVENPosition p, float h) {
  const float x = p.x, y = p.y, z = p.z;
  if (shape == "wide") return {x * (1 + 2 * h), y, z};
  if (shape == "tight") return {x * (1 - 0.9f * h), y, z * (1 - 0.9f * h)};
  if (shape == "spin") return turned(p, (h + h) * kMorphPi);
  if (shape == "swirl") return turned(p, (h + h) * kMorphPi * y);
  if (shape == "lift") return {x, y + h, z};
  if (shape == "flat") return {x, y * (1 - h), z};
  const float r = std::sqrt(x * x + z * z);
  if (shape == "dome") {
    // At r = 0.6 the target height is 0.8; from 1 outwards it is 0.
    const float rim = std::min(r, 1.0f);
    return {x, y + (std::sqrt(std::max(0.0f, 1 - rim * rim)) - y) * h, z};
  }
  if (shape == "ring") {
    // Next to the axis there is no direction to push along and x / r would blow up, so the point
    // stays.
    if (r <= 0.0001f) return p;
    return {x + (x / r - x) * h, y, z + (z / r - z) * h};
  }
  if (shape == "explode") return {x * (1 + 2 * h), y * (1 + 2 * h), z * (1 + 2 * h)};
  if (shape == "collapse") return {x * (1 - h), y * (1 - h), z * (1 - h)};
  if (shape == "mirror") return {x + (-x - x) * h, y, z};
  if (shape == "flip") return {x, y, z + (-z - z) * h};
  if (shape == "front") return {x, y, z - h};
  if (shape == "rear") return {x, y, z + h};
  if (shape == "scatter") {
    const TALVENPosition f = scatterOffset(index);
    return {x + f.x * h, y + f.y * h * 0.5f, z + f.z * h};
  }
  return p;
}

}  // namespace

TALVENPosition clampToUnitCube(TALVENPosition p) {
  return {std::clamp(p.x, -1.0f, 1.0f), std::clamp(p.y, -1.0f, 1.0f), std::clamp(p.z, -1.0f, 1.0f)};
}

TALVENPosition scatterOffset(uint64_t index) {
  const uint32_t u = static_cast<uint32_t>(index) * 73856093u;
  return {scatterComponent(u, 1), scatterComponent(u, 2), scatterComponent(u, 3)};
}

TALVENPosition morphShape(const std::string& shape, uint64_t index, TALVENPosition base, float amount) {
  // The negated comparison also catches a NaN amount, which returns the base.
  if (!(amount > 0.0f) || shape == "none") return base;
  return clampToUnitCube(shaped(shape, index, base, std::min(amount, 1.0f)));
}
