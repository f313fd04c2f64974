// The DSP split, the kit the program ships: its four sources sum to the mix
// at any number of workers, and test signals land in the source their kind
// belongs to. Run through the bridge with the shipped descriptor.
#include "lift/demucs.h"
#include "lift/dsp_split.h"
#include "lift/dsp_split_kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace dsp_split_test {

namespace {

constexpr double kRate = 48000;

// Both channels need the same length, as the left one sets the frame count: {1, 2} and {3, 4}
// become {1, 3, 2, 4}.
std::vector<float> interleaved(const std::vector<float>& left, const std::vector<float>& right) {
  std::vector<float> mix(left.size() * 2);
  for (size_t i = 0; i < left.size(); ++i) {
    mix[2 * i] = left[i];
    mix[2 * i + 1] = right[i];
  }
  return mix;
}

std::vector<float> tone(double hz, double amplitude, size_t frames) {
  std::vector<float> x(frames);
  for (size_t i = 0; i < frames; ++i)
    x[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
  return x;
}

// Music-like material: a bass line, a centred voice-like tone, a pad off to
// one side and clicks, with noise between the channels.
std::vector<float> programme(size_t frames) {
  std::vector<float> left(frames), right(frames);
  // A fixed seed gives the same noise in each run; the unsigned arithmetic below wraps by
  // definition.
  uint32_t state = 12345;
  for (size_t i = 0; i < frames; ++i) {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly. Scaled they lie from 0 to just under 1, so the noise
    // stays between -0.025 and 0.025.
    const float noise = (static_cast<float>(state >> 8) * 0x1p-24f - 0.5f) * 0.05f;
    const double t = static_cast<double>(i) / kRate;
    const float bass = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 55 * t));
    const float voice = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 440 * t));
    const float pad = static_cast<float>(0.15 * std::sin(2 * std::numbers::pi * 1320 * t));
    const float click = i % 12000 == 0 ? 0.8f : 0.0f;
    left[i] = bass + voice + pad + click + noise;
    // Pad and noise change sign against the left channel, while bass, voice and click are equal in
    // both and so stay centred.
    right[i] = bass + voice - 0.5f * pad + click - noise;
  }
  return interleaved(left, right);
}

std::map<std::string, std::vector<float>> separate(const std::vector<float>& mix) {
  const TALVENDemucs model(talven_demucs_load(kDSPSplitDescriptor));
  std::map<std::string, std::vector<float>> byName;
  const auto stems = model.separate(mix);
  // A failed separation gives an empty map, which the caller's check for four sources reports.
  if (!stems) return byName;
  for (const auto& stem : *stems) byName[stem.id] = interleaved(stem.left, stem.right);
  return byName;
}

double energy(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return sum;
}

TEST(DSPSplit, TheFourSourcesSumToTheMixAtEveryWorkerCount) {
  // The odd 123 frames keep the length, 96123, from dividing evenly among 2 or 8 workers.
  const size_t frames = 48000 * 2 + 123;
  const std::vector<float> mix = programme(frames);
  std::vector<float> single;
  for (const int workers : {1, 2, 3, 8, 300}) {
    SCOPED_TRACE(workers);
    const std::vector<float> tensor = dspSplit(mix, static_cast<int64_t>(frames), kRate, workers);
    ASSERT_EQ(tensor.size(), frames * 2 * kDSPSplitSources);
    double worst = 0;
    for (size_t n = 0; n < frames * 2; ++n) {
      float sum = 0;
      // The sources lie innermost: the right sample of frame 10 is n = 21, and its four parts are
      // at 84 to 87.
      for (int s = 0; s < kDSPSplitSources; ++s) sum += tensor[n * kDSPSplitSources + static_cast<size_t>(s)];
      worst = std::max(worst, static_cast<double>(std::abs(sum - mix[n])));
    }
    EXPECT_LE(worst, 1e-4);
    // The chunks do not change what a frame becomes.
    if (single.empty()) single = tensor;
    // The run with one worker comes first and is the reference, so it is compared with itself; the
    // later ones must match it within the tolerance.
    double apart = 0;
    for (size_t i = 0; i < tensor.size(); ++i) apart = std::max(apart, static_cast<double>(std::abs(tensor[i] - single[i])));
    EXPECT_LE(apart, 1e-6);
  }
}

TEST(DSPSplit, TestSignalsLandInTheSourceOfTheirKind) {
  const size_t frames = 48000 * 3;
  std::vector<float> clicks(frames, 0.0f);
  // Six clicks half a second apart, at frames 1000, 25000 and so on up to 121000.
  for (size_t i = 1000; i < frames; i += 24000) clicks[i] = 0.9f;
  const std::vector<float> silence(frames, 0.0f);
  struct Case {
    const char* name;
    std::vector<float> mix;
    const char* source;
    // The least part of the mix's energy that the named source must hold.
    double share;
  };
  const Case cases[] = {
      {"a 60 Hz sine", interleaved(tone(60, 0.5, frames), tone(60, 0.5, frames)), "bass", 0.9},
      {"a centred 1 kHz tone", interleaved(tone(1000, 0.5, frames), tone(1000, 0.5, frames)), "vocals", 0.8},
      {"a click train", interleaved(clicks, clicks), "drums", 0.7},
      {"a hard-left 2 kHz tone", interleaved(tone(2000, 0.5, frames), silence), "other", 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sources = separate(c.mix);
    // Has to stop the case here, since at() below throws for a name that is missing.
    ASSERT_EQ(sources.size(), 4u);
    const double total = energy(c.mix);
    EXPECT_GE(energy(sources.at(c.source)) / total, c.share);
  }
}

}  // namespace

}  // namespace dsp_split_test
