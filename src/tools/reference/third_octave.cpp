#include "tools/reference/third_octave.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>

#include "platform/fftw_planner.h"

namespace {

constexpr int kBlock = 4096;
constexpr int kHop = kBlock / 2;
// Bins 1 … 2047 carry the spectrum; bin 0 (DC, packed with Nyquist in the
// classic real FFT layout the levels are scaled after) is never used.
constexpr int kLastBin = kBlock / 2 - 1;
// The levels keep the scale of the classic packed real FFT the chart was drawn
// for: its normalised Hann window is 0.8165·(1 − cos(2πn/N)) (periodic), its
// forward transform gives twice the DFT, and the average magnitude of a bin is
// divided by the block length.
constexpr double kHannScale = 0.8165;
constexpr double kTransformScale = 2.0;
// A sixth of an octave, 2^(1/6): a band reaches from fc / it to fc · it.
constexpr double kSixthOctave = 1.122462048309373;
constexpr double kThirdOctaveFloorLinear = 1e-7;
constexpr float kThirdOctaveFloorDB = -120;

// The one forward plan, made on first use under the planner lock and run with
// each call's own (FFTW-aligned) buffers: executing a plan is thread-safe.
fftwf_plan forwardPlan() {
  static const fftwf_plan plan = [] {
    const std::lock_guard lock(fftwPlannerMutex());
    const FFTWBuffer<float> in = fftwAlloc<float>(kBlock);
    const FFTWBuffer<fftwf_complex> out = fftwAlloc<fftwf_complex>(kBlock / 2 + 1);
    return fftwf_plan_dft_r2c_1d(kBlock, in.get(), out.get(), FFTW_ESTIMATE);
  }();
  return plan;
}

std::array<float, kBlock> hannWindow() {
  std::array<float, kBlock> window{};
  for (int n = 0; n < kBlock; ++n)
    window[size_t(n)] = float(kHannScale * (1.0 - std::cos(2.0 * std::numbers::pi * n / kBlock)));
  return window;
}

// Average magnitude of bins 0 … kLastBin over the blocks of the mono mix (the
// mean of the channels, made block by block rather than copied whole).
std::vector<double> averageMagnitudes(std::span<const float> interleaved, size_t channels, fftwf_plan plan) {
  static const std::array<float, kBlock> window = hannWindow();
  const FFTWBuffer<float> in = fftwAlloc<float>(kBlock);
  const FFTWBuffer<fftwf_complex> out = fftwAlloc<fftwf_complex>(kBlock / 2 + 1);
  const size_t blocks = (interleaved.size() / channels - kBlock) / kHop + 1;
  const auto count = float(channels);
  std::vector<double> sum(kLastBin + 1, 0.0);
  for (size_t b = 0; b < blocks; ++b) {
    const float* frame = interleaved.data() + b * kHop * channels;
    for (size_t n = 0; n < kBlock; ++n, frame += channels) {
      float mono = 0;
      for (size_t c = 0; c < channels; ++c) mono += frame[c];
      in.get()[n] = mono / count * window[n];
    }
    fftwf_execute_dft_r2c(plan, in.get(), out.get());
    for (size_t k = 1; k <= kLastBin; ++k) {
      const double re = out.get()[k][0], im = out.get()[k][1];
      sum[k] += kTransformScale * std::sqrt(re * re + im * im);
    }
  }
  for (double& s : sum) s /= double(blocks) * kBlock;
  return sum;
}

}  // namespace

std::vector<float> thirdOctaveLevels(std::span<const float> interleaved, int channels, double sampleRate) {
  std::vector<float> levels(referenceBandCentres.size(), kBandNotComputedDB);
  if (channels < 1 || !(sampleRate > 0) || interleaved.size() / size_t(channels) <= kBlock) return levels;
  const fftwf_plan plan = forwardPlan();
  if (!plan) return levels;
  const std::vector<double> magnitude = averageMagnitudes(interleaved, size_t(channels), plan);

  const double binWidth = sampleRate / kBlock;
  for (size_t i = 0; i < referenceBandCentres.size(); ++i) {
    const double fc = referenceBandCentres[i];
    const auto edgeLow = int64_t(fc / kSixthOctave / binWidth);
    auto hi = int64_t(fc * kSixthOctave / binWidth);
    const int64_t lo = std::max<int64_t>(edgeLow, 1);
    if (hi >= kLastBin) {
      if (edgeLow > kLastBin) continue;  // the whole band lies above the spectrum
      hi = kLastBin;
    } else if (lo > hi) {
      continue;  // the band falls between two bins (or below bin 1)
    }
    double energy = 0;
    for (int64_t k = lo; k <= hi; ++k) energy += magnitude[size_t(k)] * magnitude[size_t(k)];
    const double rms = std::sqrt(energy / double(hi - lo + 1));
    levels[i] = rms > kThirdOctaveFloorLinear ? float(20.0 * std::log10(rms)) : kThirdOctaveFloorDB;
  }
  return levels;
}
