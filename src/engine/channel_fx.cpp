#include "engine/channel_fx.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string_view>

namespace {

TALVENBiquadShape shapeOfType(std::string_view type) {
  if (type == "lowpass") return TALVENBiquadShape::lowpass;
  if (type == "highpass") return TALVENBiquadShape::highpass;
  if (type == "notch") return TALVENBiquadShape::notch;
  if (type == "peak") return TALVENBiquadShape::peak;
  if (type == "lowshelf") return TALVENBiquadShape::lowshelf;
  if (type == "highshelf") return TALVENBiquadShape::highshelf;
  return TALVENBiquadShape::passThrough;
}

// A stage the EQ switches on: not "off" and above the 10 Hz floor.
bool isActiveSpec(const TALVENFilterSpec& filter) { return filter.type != "off" && filter.freq > 10.0f; }

constexpr double magnitudeFloor = 0.0000001;

}  // namespace

TALVENBiquadCoefficients TALVENChannelFX::coefficients(const TALVENFilterSpec& filter, float sampleRate_hz) {
  const float f0 = std::max(std::min(filter.freq, 0.45f * sampleRate_hz), 10.0f);
  return designBiquad(shapeOfType(filter.type), f0, std::max(filter.q, 0.1f), filter.gainDB, sampleRate_hz);
}

void TALVENChannelFX::setChannelFilters(int64_t channelIndex, std::span<const TALVENFilterSpec> specs,
                                        float sampleRate_hz) {
  sr_ = sampleRate_hz;
  if (channelIndex < 0 || channelIndex >= channelCount) return;
  for (int k = 0; k < stagesPerChannel; ++k) {
    const int index = static_cast<int>(channelIndex) * stagesPerChannel + k;
    TALVENBiquad& section = slots_[index];
    // An "off" or too-low entry keeps its place: the entries after it still land
    // in their own stages.
    const bool use = static_cast<size_t>(k) < specs.size() && isActiveSpec(specs[k]);
    if (use) setCoefficients(section, coefficients(specs[k], sampleRate_hz));
    on_[index] = use;
    section.clearState();
  }
}

void TALVENChannelFX::reset() noexcept {
  on_.fill(false);
  clearStates();
}

bool TALVENChannelFX::anyOn() const noexcept {
  return std::any_of(on_.begin(), on_.end(), [](bool on) { return on; });
}

void TALVENChannelFX::clearStates() noexcept {
  for (TALVENBiquad& section : slots_) section.clearState();
}

void TALVENChannelFX::process(float* const* buffers, int channels, int frames) noexcept {
  const int n = std::min(channels, channelCount);
  for (int c = 0; c < n; ++c) {
    float* samples = buffers[c];
    if (samples == nullptr) continue;
    for (int k = 0; k < stagesPerChannel; ++k) {
      const int index = c * stagesPerChannel + k;
      if (!on_[index]) continue;
      // Work on a copy so that the states live in registers across the block.
      TALVENBiquad section = slots_[index];
      for (int t = 0; t < frames; ++t) samples[t] = section.process(samples[t]);
      slots_[index] = section;
    }
  }
}

std::vector<TALVENResponsePoint> TALVENChannelFX::responseCurve(std::span<const TALVENFilterSpec> specs,
                                                                int points, float sampleRate_hz) {
  std::vector<TALVENBiquadCoefficients> stages;
  for (const TALVENFilterSpec& filter : specs)
    if (isActiveSpec(filter)) stages.push_back(coefficients(filter, sampleRate_hz));

  std::vector<TALVENResponsePoint> curve;
  if (points <= 0) return curve;
  curve.reserve(static_cast<size_t>(points));
  // A single point sits at 20 Hz rather than dividing by zero.
  const double span = std::max(points - 1, 1);
  for (int j = 0; j < points; ++j) {
    const double f = 20.0 * std::pow(1000.0, j / span);
    const double w = f * biquadTwoPi / static_cast<double>(sampleRate_hz);
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    double level = 0;
    for (const TALVENBiquadCoefficients& c : stages) {
      const double num = std::abs(double(c[0]) + double(c[1]) * z1 + double(c[2]) * z2);
      const double den = std::abs(1.0 + double(c[3]) * z1 + double(c[4]) * z2);
      level += 20.0 * std::log10(std::max(num, magnitudeFloor) / std::max(den, magnitudeFloor));
    }
    curve.push_back({f, std::clamp(level, -48.0, 24.0)});
  }
  return curve;
}
