/*
 * Turns a source position into one gain per speaker. rigPanGains treats a narrow source as one
 * point; a wider one goes through spreadPositions, and both resulting gain sets are merged. The
 * vector overload of speakerDistanceGains reads the shared centre switch, allocates the result and
 * leaves the arithmetic to the span overload, which keeps no state of its own.
 */
#include "core/rig_gains.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Finds "LFE" anywhere in the name in either case, so "LFE2" and "sub-lfe" both match. Testing i +
// 3 against the size avoids an unsigned wrap on names shorter than three characters.
bool isLowFrequencySpeaker(std::string_view name) {
  for (size_t i = 0; i + 3 <= name.size(); ++i)
    if (upper(name[i]) == 'L' && upper(name[i + 1]) == 'F' && upper(name[i + 2]) == 'E') return true;
  return false;
}

bool isCentreSpeaker(std::string_view name) { return name.size() == 1 && upper(name[0]) == 'C'; }

void normaliseToUnitPower(std::vector<float>& gains) {
  float sum = 0;
  for (float g : gains) sum += g * g;
  const float norm = std::sqrt(sum);
  if (norm > 0)
    for (float& g : gains) g /= norm;
}

}  // namespace

std::vector<float> speakerDistanceGains(std::span<const TALVENRigSpeaker> speakers, float x, float y,
                                        float z, float focus) {
  std::vector<float> gains(speakers.size(), 0.0f);
  speakerDistanceGains(speakers, x, y, z, focus, skipCentreSpeaker.load(std::memory_order_relaxed), gains);
  return gains;
}

// Needs room in gains for one value per speaker; skipped speakers are set to 0, so old contents do
// not matter.
void speakerDistanceGains(std::span<const TALVENRigSpeaker> speakers, float x, float y, float z, float focus,
                          bool skipCentre, std::span<float> gains) noexcept {
  // Height speakers fade out over the 0.1 units just below y = −0.4, so a source
  // under the floor does not light up the ceiling.
  const float heightWeight = y >= -0.4f ? 1.0f : y <= -0.5f ? 0.0f : (y + 0.5f) / 0.1f;
  float sum = 0;
  for (size_t i = 0; i < speakers.size(); ++i) {
    const TALVENRigSpeaker& s = speakers[i];
    gains[i] = 0;
    if (isLowFrequencySpeaker(s.name) || (skipCentre && isCentreSpeaker(s.name))) continue;
    const float dx = x - s.x, dy = y - s.y, dz = z - s.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // 0.1 units keeps a source sitting on a speaker finite.
    const float g = 1.0f / std::pow(std::max(d, 0.1f), focus);
    // At y = −0.45 heightWeight is 0.5, so a height speaker gets half its distance gain before
    // normalising.
    gains[i] = s.y > 0.5f ? heightWeight * g : g;
    sum += gains[i] * gains[i];
  }
  const float norm = std::sqrt(sum);
  // With focus 2, speakers at distances 1 and 2 give 1 and 0.25, which normalise to about 0.970
  // and 0.243.
  if (norm > 0)
    for (size_t i = 0; i < speakers.size(); ++i) gains[i] /= norm;
}

TALVENSpreadPair spreadPositions(float x, float y, float z, float spread) {
  const float e = std::sqrt(x * x + z * z);
  const float w = std::max(e, 0.3f) * std::clamp(spread, 0.0f, 1.0f) * spreadWidthFactor;
  // Sideways: the horizontal direction to the source turned a quarter turn.
  float ux = 1, uz = 0;
  // Directly above or below the source there is no horizontal direction to divide by, so the x
  // axis stays. A source at (0, 0, 2) with spread 1 gives points at x = −1 and 1.
  if (e > 0.0001f) ux = z / e, uz = -x / e;
  return {{x - w * ux, y, z - w * uz}, {x + w * ux, y, z + w * uz}};
}

std::vector<float> rigPanGains(std::span<const TALVENRigSpeaker> speakers, float x, float y, float z,
                               float spread, float focus) {
  if (spread <= 0.001f) return speakerDistanceGains(speakers, x, y, z, focus);
  const TALVENSpreadPair pair = spreadPositions(x, y, z, spread);
  std::vector<float> gains = speakerDistanceGains(speakers, pair.left.x, pair.left.y, pair.left.z, focus);
  const std::vector<float> right = speakerDistanceGains(speakers, pair.right.x, pair.right.y, pair.right.z, focus);
  for (size_t i = 0; i < gains.size(); ++i) gains[i] = std::sqrt(gains[i] * gains[i] + right[i] * right[i]);
  normaliseToUnitPower(gains);
  return gains;
}
