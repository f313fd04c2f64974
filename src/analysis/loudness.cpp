#include "analysis/loudness.h"

#include <algorithm>
#include <cmath>

namespace {

// Mean square of a -70 LUFS block: 10^((-70 + 0.691) / 10).
constexpr double kAbsoluteGateMS = 1.17246636e-7;

float loudnessOf(double meanSquare) {
  return static_cast<float>(10.0 * std::log10(meanSquare) + kLoudnessOffsetDB);
}

}  // namespace

std::vector<float> loudnessIndexWeights(int64_t channels) {
  std::vector<float> w;
  for (int64_t c = 0; c < channels; ++c)
    w.push_back(c < TALVENLoudness::maxChannels ? TALVENLoudness::weights[static_cast<size_t>(c)] : 1.0f);
  return w;
}

TALVENLoudness::TALVENLoudness() : gateMS_(new std::atomic<float>[gateCapacity]) {}

TALVENLoudness& TALVENLoudness::shared() {
  static TALVENLoudness* meter = new TALVENLoudness();
  return *meter;
}

bool TALVENLoudness::resetPending() const noexcept {
  return resetsRequested_.load(std::memory_order_acquire) !=
         resetsDone_.load(std::memory_order_acquire);
}

void TALVENLoudness::clear() noexcept {
  state_.fill({});
  bucketSum_ = 0;
  bucketFrames_ = 0;
  ring_.fill(0);
  ringPos_ = 0;
  filled_ = 0;
  gateCount_.store(0, std::memory_order_release);
}

void TALVENLoudness::reset() noexcept {
  if (offline) {
    clear();
    resetsDone_.store(resetsRequested_.load(std::memory_order_acquire), std::memory_order_release);
  } else {
    resetsRequested_.fetch_add(1, std::memory_order_acq_rel);
  }
  liveMomentaryLUFS.store(-70.0f, std::memory_order_relaxed);
  liveShortTermLUFS.store(-70.0f, std::memory_order_relaxed);
  liveIntegratedLUFS.store(-70.0f, std::memory_order_relaxed);
}

void TALVENLoudness::process(const float* const* buffers, int64_t channels, int64_t frames,
                             float sampleRate) noexcept {
  const uint64_t requested = resetsRequested_.load(std::memory_order_acquire);
  if (requested != resetsDone_.load(std::memory_order_relaxed)) {
    clear();
    resetsDone_.store(requested, std::memory_order_release);
    if (!offline) {
      liveMomentaryLUFS.store(-70.0f, std::memory_order_relaxed);
      liveShortTermLUFS.store(-70.0f, std::memory_order_relaxed);
    }
  }

  const double bucketLength = std::floor(static_cast<double>(sampleRate) * 0.1);
  if (frames <= 0 || !(bucketLength >= 1.0)) return;
  if (sampleRate != kwRate_) {
    kw_ = TALVENKWeighting::forRate(sampleRate);
    kwRate_ = sampleRate;
  }

  float blockSum = 0;
  const int64_t measured = buffers ? std::min(channels, maxChannels) : 0;
  for (int64_t i = 0; i < measured; ++i) {
    // Channels of weight 0 are skipped entirely: their filters do not move.
    if (weights[i] <= 0 || buffers[i] == nullptr) continue;
    blockSum += weights[i] * kWeightSumSquares(kw_, state_[i], buffers[i], frames);
  }

  bucketSum_ += blockSum;
  bucketFrames_ += frames;
  // A bucket closes with the first block that fills it and keeps all of that block.
  if (static_cast<double>(bucketFrames_) < bucketLength) return;

  ring_[ringPos_] = bucketSum_ / static_cast<float>(bucketFrames_);
  ringPos_ = (ringPos_ + 1) % ringSize;
  filled_ = std::min(filled_ + 1, ringSize);
  bucketSum_ = 0;
  bucketFrames_ = 0;

  if (!offline) {
    liveMomentaryLUFS.store(recentLUFS(4), std::memory_order_relaxed);
    liveShortTermLUFS.store(recentLUFS(30), std::memory_order_relaxed);
  }

  const int64_t count = gateCount_.load(std::memory_order_relaxed);
  if (filled_ >= 4 && count < gateCapacity) {
    // A 400 ms gating block: the four latest buckets, one new block per bucket
    // (75 % overlap, ITU-R BS.1770-4 clause 2.8).
    float sum = 0;
    for (int64_t back = 1; back <= 4; ++back) sum += ring_[(ringPos_ - back + ringSize) % ringSize];
    gateMS_[count].store(sum / 4.0f, std::memory_order_relaxed);
    gateCount_.store(count + 1, std::memory_order_release);
  }
}

float TALVENLoudness::recentLUFS(int64_t n) const noexcept {
  if (resetPending()) return -70.0f;
  const int64_t m = std::min(filled_, n);
  if (m <= 0) return -70.0f;
  float sum = 0;
  for (int64_t back = 1; back <= m; ++back) sum += ring_[(ringPos_ - back + ringSize) % ringSize];
  const float z = sum / static_cast<float>(m);
  return z > 1e-10f ? loudnessOf(z) : -70.0f;
}

float TALVENLoudness::integratedLUFS() const noexcept {
  if (resetPending()) return -70.0f;
  const int64_t count = gateCount_.load(std::memory_order_acquire);
  if (count <= 0) return -70.0f;

  // Absolute gate, then the relative gate 10 LU below the loudness of what passed
  // (ITU-R BS.1770-4 clause 2.8). Sums in double: up to 36,000 blocks.
  double sum = 0;
  int64_t kept = 0;
  for (int64_t i = 0; i < count; ++i) {
    const double z = gateMS_[i].load(std::memory_order_relaxed);
    if (z > kAbsoluteGateMS) {
      sum += z;
      ++kept;
    }
  }
  if (kept == 0) return -70.0f;
  const double relativeGate = sum / static_cast<double>(kept) / 10.0;

  sum = 0;
  kept = 0;
  for (int64_t i = 0; i < count; ++i) {
    const double z = gateMS_[i].load(std::memory_order_relaxed);
    if (z > kAbsoluteGateMS && z > relativeGate) {
      sum += z;
      ++kept;
    }
  }
  if (kept == 0) return -70.0f;
  return loudnessOf(sum / static_cast<double>(kept));
}
