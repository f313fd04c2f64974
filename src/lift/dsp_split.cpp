/*
 * Splits a stereo mix into four sources by masking its spectrum and adding the masked frames back
 * together. dspSplit cuts the analysis frames into one contiguous chunk per Worker and runs each
 * on a thread. A worker fills a ring of 17 spectra, computes the masks for the middle one and
 * overlap-adds the four results into the samples it owns; what reaches past them goes to its
 * private spill. The spills are added after the threads are joined, which is why the shared output
 * needs no lock.
 */
#include "lift/dsp_split.h"

#include "platform/fftw_planner.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <system_error>
#include <thread>

namespace {

constexpr int kN = kDSPSplitFFTSize;
constexpr int kHop = kDSPSplitHop;
constexpr int kBins = kN / 2 + 1;
// Frames before the first whole one: every sample lies under four frames.
constexpr int kLead = kN - kHop;
// Σ w² of a periodic Hann window at four frames per window length.
constexpr float kOverlapGain = 1.5f;
// Both lengths are odd, so the window has a true middle, with eight neighbours on either side of
// the frame or bin being masked.
constexpr int kMedianFrames = 17;
constexpr int kMedianBins = 17;
constexpr int kHalfFrames = kMedianFrames / 2;
constexpr int kHalfBins = kMedianBins / 2;
constexpr int kProgressEvery = 64;  // frames between reports
constexpr int S = kDSPSplitSources;

constexpr float kBassFull_hz = 100, kBassNone_hz = 140;
constexpr float kVocalLow_hz = 150, kVocalHigh_hz = 8000;

using Complex = std::complex<float>;

// Share of a bin that goes to the bass: 1 up to 100 Hz, 0 from 140 Hz, and a half-cosine between.
// At 120 Hz the cosine's argument is π/2, which gives 0.5; at 110 Hz the weight is about 0.85.
float bassWeight(float f_hz) {
  if (f_hz <= kBassFull_hz) return 1;
  if (f_hz >= kBassNone_hz) return 0;
  constexpr float pi = std::numbers::pi_v<float>;
  return 0.5f + 0.5f * std::cos(pi * (f_hz - kBassFull_hz) / (kBassNone_hz - kBassFull_hz));
}

// Partially sorts the caller's array in place, so its order is lost; synthesise refills both
// arrays for each bin. Index 8 is the middle of 17.
float medianOf(std::array<float, 17>& values) {
  std::nth_element(values.begin(), values.begin() + 8, values.end());
  return values[8];
}

// One frame's spectra of both channels and their joint magnitude.
struct Spectrum {
  std::vector<Complex> left, right;
  std::vector<float> magnitude;
  Spectrum() : left(kBins), right(kBins), magnitude(kBins) {}
};

// What one worker owns: its chunk of frames, its FFT plans and buffers, the
// ring of spectra the median across frames needs, and the tail its last
// frames overlap into the next worker's samples.
class Worker {
 public:
  Worker(int index, int64_t firstFrame, int64_t endFrame)
      : index_(index), first_(firstFrame), end_(endFrame), time_(fftwAlloc<float>(kN)),
        spectrum_(fftwAlloc<fftwf_complex>(kBins)), ring_(kMedianFrames), spill_(size_t(kLead) * 2 * S) {
    // FFTW's planner is not thread-safe; executing a finished plan is. The lock is therefore
    // needed for making and destroying plans, while run works without it.
    const std::lock_guard lock(fftwPlannerMutex());
    forward_ = fftwf_plan_dft_r2c_1d(kN, time_.get(), spectrum_.get(), FFTW_ESTIMATE);
    inverse_ = fftwf_plan_dft_c2r_1d(kN, spectrum_.get(), time_.get(), FFTW_ESTIMATE);
    if (!forward_ || !inverse_) {
      // A constructor that throws gets no destructor call, so a plan that was made is released
      // here. The lock is already held, and destroyPlans does not take it itself.
      destroyPlans();
      throw std::bad_alloc();
    }
  }
  ~Worker() {
    const std::lock_guard lock(fftwPlannerMutex());
    destroyPlans();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // First output sample this worker owns, and the one after its last.
  int64_t ownStart() const { return first_ * kHop - kLead; }
  // Equals the next worker's ownStart, so the owned ranges meet without overlapping. For frames 0
  // to 9 it is 10·512 − 1536 = 3584; frame 9 covers samples 3072 to 5119 and so reaches 1536
  // samples beyond it, exactly the length of the spill.
  int64_t ownEnd() const { return end_ * kHop - kLead; }
  const std::vector<float>& spill() const { return spill_; }

  void run(std::span<const float> mix, int64_t frames, double rate_hz, std::span<float> out,
           const DSPSplitProgress& progress) {
    mix_ = mix;
    frames_ = frames;
    out_ = out;
    prepareBandWeights(rate_hz);
    const int64_t total = end_ - first_;
    // Runs eight frames beyond the chunk on both sides so that the median across frames has its
    // neighbours. With first_ = 100 the ring holds frames 92 to 108 when frame 100 is synthesised.
    // Neighbouring workers analyse these border frames again, so the masks do not depend on where
    // the chunks are cut.
    for (int64_t t = first_ - kHalfFrames; t < end_ + kHalfFrames; ++t) {
      analyse(t, ringSlot(t));
      const int64_t u = t - kHalfFrames;
      if (u < first_) continue;
      synthesise(u);
      const int64_t done = u - first_ + 1;
      if (progress && (done % kProgressEvery == 0 || done == total))
        progress(index_, static_cast<float>(static_cast<double>(done) / static_cast<double>(total)));
    }
    // With more workers than frames a chunk can be empty; nothing is synthesised then, and this is
    // its one report.
    if (progress && total == 0) progress(index_, 1.0f);
  }

 private:
  void destroyPlans() {
    if (forward_) fftwf_destroy_plan(forward_);
    if (inverse_) fftwf_destroy_plan(inverse_);
    forward_ = inverse_ = nullptr;
  }

  // The second remainder makes the index non-negative for frames before 0: t = −8 gives −8, then
  // 9.
  Spectrum& ringSlot(int64_t t) { return ring_[static_cast<size_t>(((t % kMedianFrames) + kMedianFrames) % kMedianFrames)]; }

  void prepareBandWeights(double rate_hz) {
    bass_.resize(kBins);
    vocalBand_.resize(kBins);
    for (int k = 0; k < kBins; ++k) {
      const auto f_hz = static_cast<float>(k * rate_hz / kN);
      bass_[size_t(k)] = bassWeight(f_hz);
      vocalBand_[size_t(k)] = f_hz >= kVocalLow_hz && f_hz <= kVocalHigh_hz ? 1.0f : 0.0f;
    }
    // A periodic window, divided by kN and not kN − 1: that is what makes the squared windows add
    // up to a constant 1.5 at a quarter-length hop.
    window_.resize(kN);
    for (int j = 0; j < kN; ++j)
      window_[size_t(j)] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * j / kN));
  }

  // Frame t covers samples t·hop − lead … t·hop − lead + N − 1 (silence outside the mix).
  void analyse(int64_t t, Spectrum& into) {
    // Frame 0 starts at sample −1536, so just its last 512 positions hold audio.
    const int64_t start = t * kHop - kLead;
    for (int c = 0; c < 2; ++c) {
      float* time = time_.get();
      for (int j = 0; j < kN; ++j) {
        const int64_t n = start + j;
        time[j] = n >= 0 && n < frames_ ? mix_[size_t(n * 2 + c)] * window_[size_t(j)] : 0.0f;
      }
      fftwf_execute(forward_);
      std::vector<Complex>& to = c == 0 ? into.left : into.right;
      for (int k = 0; k < kBins; ++k) to[size_t(k)] = Complex(spectrum_.get()[k][0], spectrum_.get()[k][1]);
    }
    // One magnitude for both channels leads to one mask for both, so masking a bin leaves its
    // left-to-right balance as it was.
    for (int k = 0; k < kBins; ++k)
      into.magnitude[size_t(k)] = std::sqrt(std::norm(into.left[size_t(k)]) + std::norm(into.right[size_t(k)]));
  }

  // The masks of frame u (whose neighbours ±8 are in the ring), then each
  // source's channels back to time and into the output.
  void synthesise(int64_t u) {
    const Spectrum& x = ringSlot(u);
    std::array<float, kMedianFrames> across{};
    std::array<float, kMedianBins> along{};
    for (int k = 0; k < kBins; ++k) {
      // The ring's slots are not in time order, which a median does not mind.
      for (size_t j = 0; j < ring_.size(); ++j) across[j] = ring_[j].magnitude[size_t(k)];
      const float harmonic = medianOf(across);
      for (int j = 0; j < kMedianBins; ++j) {
        const int b = k - kHalfBins + j;
        // Positions outside the spectrum count as 0. At bin 0 eight of the 17 values are such
        // zeros, so the median is the smallest of the nine real ones.
        along[size_t(j)] = b >= 0 && b < kBins ? x.magnitude[size_t(b)] : 0.0f;
      }
      const float percussive = medianOf(along);
      const float p2 = percussive * percussive, h2 = harmonic * harmonic;
      // A steady tone is large across frames, a hit is large across bins. With percussive 3 and
      // harmonic 1 the share is 9 / 10; the test avoids 0 / 0 in silence.
      const float percussiveShare = p2 + h2 > 0 ? p2 / (p2 + h2) : 0.0f;

      const Complex l = x.left[size_t(k)], r = x.right[size_t(k)];
      // Equal channels give a coherence of 1, r at half of l gives 1 / 1.25 = 0.8, a single
      // sounding channel 0, and opposite channels are clamped from −1 to 0.
      const float energy = std::norm(l) + std::norm(r);
      // 2·Re(l·r̄) / (|l|² + |r|²) = (|M|² − |S|²) / (|M|² + |S|²) for M, S = (l ± r) / 2.
      const float coherence = energy > 0 ? std::clamp(2 * (l * std::conj(r)).real() / energy, 0.0f, 1.0f) : 0.0f;

      const float bass = bass_[size_t(k)];
      const float rest = 1 - bass;
      const float drums = rest * percussiveShare;
      const float vocals = rest * (1 - percussiveShare) * coherence * vocalBand_[size_t(k)];
      // The third mask is the remainder, which makes the four sum to 1. At 1 kHz with a percussive
      // share of 0.25 and coherence 0.8: drums 0.25, bass 0, vocals 0.6, other 0.15.
      masks_[size_t(k)] = {drums, bass, 1 - bass - drums - vocals, vocals};
    }

    const int64_t start = u * kHop - kLead;
    // FFTW's inverse is unnormalised and grows by kN, and the window is applied once before and
    // once after the transforms, which adds the overlap gain.
    const float scale = 1.0f / (static_cast<float>(kN) * kOverlapGain);
    for (int s = 0; s < S; ++s)
      for (int c = 0; c < 2; ++c) {
        const std::vector<Complex>& from = c == 0 ? x.left : x.right;
        // The spectrum is written afresh for each source and channel because FFTW's
        // complex-to-real transform destroys its input.
        for (int k = 0; k < kBins; ++k) {
          const Complex v = from[size_t(k)] * masks_[size_t(k)][size_t(s)];
          spectrum_.get()[k][0] = v.real();
          spectrum_.get()[k][1] = v.imag();
        }
        fftwf_execute(inverse_);
        const float* time = time_.get();
        for (int j = 0; j < kN; ++j) {
          const int64_t n = start + j;
          if (n < 0 || n >= frames_) continue;
          const float y = time[j] * window_[size_t(j)] * scale;
          // No sample lies before ownStart, since u starts at first_; only the far end needs the
          // spill.
          if (n < ownEnd())
            out_[size_t((n * 2 + c) * S + s)] += y;
          else
            spill_[size_t(((n - ownEnd()) * 2 + c) * S + s)] += y;
        }
      }
  }

  int index_;
  int64_t first_, end_;
  FFTWBuffer<float> time_;
  FFTWBuffer<fftwf_complex> spectrum_;
  fftwf_plan forward_ = nullptr, inverse_ = nullptr;
  std::vector<Spectrum> ring_;
  std::vector<float> spill_;
  std::vector<float> bass_, vocalBand_, window_;
  std::array<std::array<float, S>, kBins> masks_{};
  std::span<const float> mix_;
  int64_t frames_ = 0;
  std::span<float> out_;
};

}  // namespace

std::vector<float> dspSplit(std::span<const float> mix, int64_t frames, double sampleRate_hz, int workers,
                            const DSPSplitProgress& progress) {
  workers = std::max(workers, 1);
  // Frames t = 0 … T − 1 start at t·hop − lead; the last one starts before the end.
  const int64_t analysisFrames = (frames + kLead + kHop - 1) / kHop;
  std::vector<float> out;
  std::vector<std::unique_ptr<Worker>> chunks;
  try {
    out.assign(size_t(frames) * 2 * S, 0.0f);
    // Multiplying before dividing spreads the remainder: ten frames on three workers are cut at 0,
    // 3, 6 and 10.
    for (int w = 0; w < workers; ++w)
      chunks.push_back(std::make_unique<Worker>(w, analysisFrames * w / workers, analysisFrames * (w + 1) / workers));
  } catch (const std::bad_alloc&) {
    return {};
  }

  std::vector<std::thread> threads;
  bool started = true;
  try {
    for (auto& chunk : chunks)
      threads.emplace_back([&, worker = chunk.get()] { worker->run(mix, frames, sampleRate_hz, out, progress); });
  } catch (const std::system_error&) {
    // Threads that did start are still joined below: they write to out and use the chunks, and
    // destroying a joinable thread would end the program.
    started = false;
  }
  for (std::thread& thread : threads) thread.join();
  if (!started) return {};

  // Each worker's last frames reach into the samples the next one owns.
  for (const auto& chunk : chunks) {
    // A chunk made of the first frames alone can end before sample 0: one ending at frame 2 has
    // ownEnd = −512, and its spill is then read from position 512 on.
    const int64_t from = std::max<int64_t>(chunk->ownEnd(), 0);
    const int64_t to = std::min<int64_t>(chunk->ownEnd() + kLead, frames);
    for (int64_t n = from; n < to; ++n)
      for (int i = 0; i < 2 * S; ++i)
        out[size_t(n * 2 * S + i)] += chunk->spill()[size_t((n - chunk->ownEnd()) * 2 * S + i)];
  }
  return out;
}
