#include "live/lift_chain.h"

#include "lift/mid_side.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLimRelease = 0.002f;     // of the gap per block
constexpr float kSpreadStep = 0.015f;     // of the gap per block
constexpr float kSpreadFloor = 0.0005f;   // below it the spread is off
constexpr float kHPMixStep = 0.035f;      // of the gap per block
constexpr float kButterworthQ = 0.70710678f;

void scale(float* x, int64_t n, float g) noexcept {
  for (int64_t i = 0; i < n; ++i) x[i] *= g;
}

float peakOf(const float* x, int64_t n) noexcept {
  float peak = 0;
  for (int64_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

void blendHighPass(TALVENBiquad& hp, float mix, float* x, int64_t n) noexcept {
  for (int64_t i = 0; i < n; ++i) x[i] += mix * (hp.process(x[i]) - x[i]);
}

}  // namespace

void TALVENLiftChain::reset(float lfe_hz, float hp_hz, float rate_hz) {
  lfeLP = TALVENLR4::lowpass(lfe_hz, rate_hz);
  const TALVENBiquadCoefficients hp = designBiquad(TALVENBiquadShape::highpass, hp_hz, kButterworthQ, 0, rate_hz);
  hpL = hpR = TALVENBiquad{};
  setCoefficients(hpL, hp);
  setCoefficients(hpR, hp);
  hpMix = 0;
  limGain = 1;
  spreadGain = 1;
}

bool runLiftChain(TALVENLiftChain& chain, const TALVENLiftSettings& settings, const float* left,
                  const float* right, int64_t n, float* const* s) noexcept {
  std::copy_n(left, n, s[6]);
  std::copy_n(right, n, s[7]);
  std::copy_n(left, n, s[0]);
  std::copy_n(right, n, s[1]);
  midSide(s[6], s[7], n, s[2], s[3], s[4]);
  if (settings.trimLin != 1.0f)
    for (int k = 0; k < 5; ++k) scale(s[k], n, settings.trimLin);

  for (int64_t i = 0; i < n; ++i) s[5][i] = settings.lfeLin * chain.lfeLP.process(s[2][i]);

  chain.hpMix += (0.0f - chain.hpMix) * kHPMixStep;
  if (chain.hpMix != 0.0f) {
    blendHighPass(chain.hpL, chain.hpMix, s[0], n);
    blendHighPass(chain.hpR, chain.hpMix, s[1], n);
  }

  // The centre level after the LFE was taken, so it leaves the LFE alone.
  if (settings.centerLin != 1.0f) scale(s[2], n, settings.centerLin);

  float peak = 0;
  for (int k = 0; k < 6; ++k) peak = std::max(peak, peakOf(s[k], n));
  const float target = peak > kLiftLimCeiling ? kLiftLimCeiling / peak : 1.0f;
  bool hit = false;
  if (target < chain.limGain) {
    chain.limGain = target;
    hit = true;
  } else {
    chain.limGain += (target - chain.limGain) * kLimRelease;
  }
  if (chain.limGain < 1.0f)
    for (int k = 0; k < 6; ++k) scale(s[k], n, chain.limGain);

  chain.spreadGain += ((settings.bypass ? 0.0f : 1.0f) - chain.spreadGain) * kSpreadStep;
  if (chain.spreadGain < kSpreadFloor) chain.spreadGain = 0;
  const float g = chain.spreadGain * chain.spreadGain;
  for (int k = 2; k < 6; ++k) scale(s[k], n, g);
  for (int64_t i = 0; i < n; ++i) {
    s[6][i] = s[0][i] * g;
    s[7][i] = s[1][i] * g;
  }
  // A state that overflowed would carry NaN into every later block, and the
  // mixer's guard would then silence the whole rig for the rest of the run.
  for (TALVENBiquad* hp : {&chain.hpL, &chain.hpR})
    if (!hp->stateFinite()) hp->clearState();
  if (!chain.lfeLP.stateFinite()) chain.lfeLP.clearState();
  if (!std::isfinite(chain.limGain)) chain.limGain = 1;
  return hit;
}
