/*
 * Judges the pink noise in two ways: sample by sample against the same recipe run in Python, and
 * by its spectrum. The first checks the arithmetic; the second sums power in half-octave bands and
 * checks the property itself, a fall of 3 dB per octave. Both build on repeatable noise: a new
 * generator starts from the same state, so the samples do not change between runs.
 */
#include "core/pink_noise.h"

#include "support/test_env.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

namespace pink_noise_test {
namespace {

// The generator and filter written again in numpy float32, as an independent judge.
constexpr const char* kNumpyPinkNoise = R"PY(
import numpy as np
f = np.float32
s = 1511080133
b = [f(0)] * 7
out = []
for n in range(3000):
    s = (s * 6364136223846793005 + 1442695040888963407) % (1 << 64)
    signed = s - (1 << 64) if s >= (1 << 63) else s
    w = f(signed >> 33) / f(2147483648.0)
    b[0] = f(0.99886) * b[0] + f(0.0555179) * w
    b[1] = f(0.99332) * b[1] + f(0.0750759) * w
    b[2] = f(0.96900) * b[2] + f(0.1538520) * w
    b[3] = f(0.86650) * b[3] + f(0.3104856) * w
    b[4] = f(0.55000) * b[4] + f(0.5329522) * w
    b[5] = f(-0.7616) * b[5] - f(0.0168980) * w
    pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + f(0.5362) * w
    b[6] = f(0.115926) * w
    out.append(pink * f(0.11) * f(0.25))
print(' '.join('%.9g' % x for x in out))
)PY";

// Welch power spectrum (Hann windows, half overlap) of a signal, by FFTW.
std::vector<double> powerSpectrum(const std::vector<float>& signal, int size) {
  std::vector<float> frame(size);
  // A real input of size samples has size / 2 + 1 distinct bins. The memory comes from FFTW's
  // allocator and has to go back through fftwf_free.
  fftwf_complex* bins = fftwf_alloc_complex(size / 2 + 1);
  // The plan is tied to these two buffers, so frame is refilled in place and must not be resized
  // while the plan is in use.
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(size, frame.data(), bins, FFTW_ESTIMATE);
  std::vector<double> power(size / 2 + 1, 0.0);
  // Frames start half a frame apart, and a rest too short for a full frame is left out.
  for (size_t at = 0; at + size <= signal.size(); at += size / 2) {
    for (int i = 0; i < size; ++i)
      frame[i] = signal[at + i] * static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / size));
    fftwf_execute(plan);
    // The sum is neither averaged nor scaled: a constant factor shifts all levels by the same
    // number of decibels and leaves the slope as it is.
    for (int k = 0; k <= size / 2; ++k) power[k] += double(bins[k][0]) * bins[k][0] + double(bins[k][1]) * bins[k][1];
  }
  fftwf_destroy_plan(plan);
  fftwf_free(bins);
  return power;
}

}  // namespace

TEST(PinkNoise, MatchesAnIndependentGenerator) {
  std::string printed;
  ASSERT_EQ(testenv::runPython(kNumpyPinkNoise, &printed), 0);
  std::istringstream in(printed);
  TALVENPinkNoise noise;
  int count = 0;
  // Nine significant digits identify a float exactly, so the printed values can be compared for
  // equality.
  for (float expected; in >> expected; ++count) ASSERT_EQ(noise.next(), expected) << "sample " << count;
  // Catches a short or empty output, with which the loop would end early without a failure.
  EXPECT_EQ(count, 3000);
}

TEST(PinkNoise, BufferLengthAndRepeatability) {
  const auto first = pinkNoiseBuffer(1.0, 48000);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->sampleRate, 48000);
  EXPECT_EQ(first->frameLength, 48000);
  ASSERT_EQ(first->channels.size(), 1u);
  EXPECT_EQ(first->channels[0].size(), 48000u);
  EXPECT_EQ(pinkNoiseBuffer(1.0, 48000)->channels, first->channels);
  // Each buffer starts the generator afresh, and its length does not affect the first sample.
  EXPECT_EQ(pinkNoiseBuffer(0.5, 48000)->channels[0].front(), first->channels[0].front());
  EXPECT_EQ(pinkNoiseBuffer(0.0001, 44100)->frameLength, 4);  // 4.41 frames, truncated
  EXPECT_EQ(pinkNoiseBuffer(0, 48000)->frameLength, 0);
  // Zero seconds gives a valid empty buffer, but a negative length is refused, and so is 100000 s
  // at 48000 Hz: 4.8e9 frames are beyond a 32-bit count.
  for (const auto& [seconds, rate] : {std::pair{1.0, 0.0}, {1.0, -48000.0}, {1.0, NAN}, {-1.0, 48000.0},
                                      {100000.0, 48000.0}, {NAN, 48000.0}}) {
    SCOPED_TRACE(testing::Message() << seconds << " s at " << rate);
    EXPECT_FALSE(pinkNoiseBuffer(seconds, rate).has_value());
  }
}

TEST(PinkNoise, FallsThreeDecibelsPerOctave) {
  const int size = 8192;
  const double rate = 48000;
  const std::vector<double> power = powerSpectrum(pinkNoiseBuffer(44, rate)->channels[0], size);
  // Mean power density in half-octave bands from 50 Hz up to 10 kHz.
  std::vector<double> octaves, levels;
  for (double low = 50; low * std::sqrt(2.0) <= 10000 * 1.0001; low *= std::sqrt(2.0)) {
    // Bins lie 48000 / 8192 = 5.86 Hz apart, so the first band, 50 to 70.7 Hz, takes bins 9 to 12.
    // The sum is later divided by the number of bins, because pink noise has equal power in each
    // octave and a plain sum would stay level.
    const int from = static_cast<int>(std::ceil(low * size / rate));
    const int to = static_cast<int>(std::floor(low * std::sqrt(2.0) * size / rate));
    double sum = 0;
    for (int k = from; k <= to; ++k) sum += power[k];
    octaves.push_back(std::log2(low / 50));
    levels.push_back(10 * std::log10(sum / (to - from + 1)));
  }
  ASSERT_GE(octaves.size(), 15u);
  // Least-squares slope in dB per octave.
  const double n = double(octaves.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < octaves.size(); ++i) {
    sx += octaves[i], sy += levels[i], sxx += octaves[i] * octaves[i], sxy += octaves[i] * levels[i];
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  // Power that halves with each doubling of frequency changes by 10 * log10(1/2), about -3.01 dB.
  EXPECT_NEAR(slope, -3.0, 0.5);
  // Every octave step on its own, not only the average.
  for (size_t i = 0; i + 2 < levels.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "octave from " << 50 * std::exp2(octaves[i]) << " Hz");
    EXPECT_NEAR(levels[i + 2] - levels[i], -3.0, 0.5);
  }
}

}  // namespace pink_noise_test
