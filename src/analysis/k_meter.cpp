#include "analysis/k_meter.h"

#include <algorithm>
#include <cmath>

namespace {

// A value the meter marks as "no measurement"; anything at or below -998 counts as one.
constexpr float kNoValue = -999.0f;
constexpr double kNoValueLimit = -998.0;

double energyOf(float lufs) { return std::pow(10.0, (lufs - kLoudnessOffsetDB) / 10.0); }
float lufsOf(double meanSquare) {
  return static_cast<float>(10.0 * std::log10(meanSquare) + kLoudnessOffsetDB);
}

// Loudness of the bucket windows of `length` buckets starting every `hop` buckets.
std::vector<float> windowLoudness(const std::vector<float>& buckets, size_t length, size_t hop) {
  std::vector<float> values;
  for (size_t i = 0; i + length <= buckets.size(); i += hop) {
    double sum = 0;
    for (size_t j = i; j < i + length; ++j) sum += buckets[j];
    const double z = sum / static_cast<double>(length);
    if (z > 0 && lufsOf(z) > kNoValueLimit) values.push_back(lufsOf(z));
  }
  return values;
}

}  // namespace

std::vector<float> gateLoudnessValues(const std::vector<float>& values, float relativeGate) {
  std::vector<float> kept;
  double energy = 0;
  for (float v : values) {
    if (v > -70.0f) {
      kept.push_back(v);
      energy += energyOf(v);
    }
  }
  if (kept.empty()) return kept;
  const double threshold =
      10.0 * std::log10(energy / static_cast<double>(kept.size())) + kLoudnessOffsetDB - relativeGate;
  std::erase_if(kept, [&](float v) { return !(v > threshold); });
  return kept;
}

float gatedLoudness(const std::vector<float>& values, float relativeGate) {
  const std::vector<float> kept = gateLoudnessValues(values, relativeGate);
  if (kept.empty()) return kNoValue;
  double energy = 0;
  for (float v : kept) energy += energyOf(v);
  return lufsOf(energy / static_cast<double>(kept.size()));
}

TALVENKMeter::TALVENKMeter(int64_t channels, std::vector<float> weights, double sampleRate, bool truePeakOn)
    : chN_(std::max<int64_t>(channels, 1)),
      w_(std::move(weights)),
      sr_(sampleRate),
      kw_(TALVENKWeighting::forRate(sampleRate)),
      state_(static_cast<size_t>(chN_)),
      truePeakOn_(truePeakOn),
      channelSums_(static_cast<size_t>(chN_), 0.0f),
      bucketLen_(std::max<int64_t>(static_cast<int64_t>(sampleRate / 10.0), 1)),
      tpTail_(static_cast<size_t>(chN_)),
      tpKernel_(truePeakKernel()) {
  if (static_cast<int64_t>(w_.size()) < chN_) w_.resize(static_cast<size_t>(chN_), 1.0f);
  buckets_.reserve(4096);
}

void TALVENKMeter::process(const float* const* channels, int64_t arrays, int64_t n) {
  if (n <= 0 || channels == nullptr) return;
  const int64_t given = std::min(arrays, chN_);

  // The channels that count, eight to a group: the K-weighting runs them side by side.
  struct Group {
    int lanes = 0;
    int64_t index[kWeightLanes];
    const float* in[kWeightLanes];
  };
  std::vector<Group> groups;
  for (int64_t i = 0; i < given; ++i) {
    const float* x = channels[i];
    if (x == nullptr) continue;
    float m = peak_;
    for (int64_t k = 0; k < n; ++k) m = std::max(m, std::fabs(x[k]));
    peak_ = m;
    if (truePeakOn_) tpeak_ = std::max(tpeak_, truePeakBlock(x, n, tpTail_[i], tpKernel_, std::max(tpeak_, peak_)));
    if (w_[i] == 0) continue;
    if (groups.empty() || groups.back().lanes == kWeightLanes) groups.emplace_back();
    Group& g = groups.back();
    g.index[g.lanes] = i;
    g.in[g.lanes] = x;
    ++g.lanes;
  }

  // The frames fill buckets of exactly bucketLen_ frames, whatever the blocks.
  for (int64_t done = 0; done < n;) {
    const int64_t run = std::min(n - done, bucketLen_ - bucketFrames_);
    for (Group& g : groups) {
      TALVENKFilterState states[kWeightLanes];
      float sums[kWeightLanes];
      const float* at[kWeightLanes];
      for (int c = 0; c < g.lanes; ++c) {
        states[c] = state_[g.index[c]];
        sums[c] = channelSums_[g.index[c]];
        at[c] = g.in[c] + done;
      }
      kWeightSumLanes(kw_, states, at, g.lanes, run, sums);
      for (int c = 0; c < g.lanes; ++c) {
        state_[g.index[c]] = states[c];
        channelSums_[g.index[c]] = sums[c];
      }
    }
    done += run;
    bucketFrames_ += run;
    if (bucketFrames_ == bucketLen_) {
      // The weighted channels summed in channel order.
      float sum = 0;
      for (int64_t c = 0; c < chN_; ++c) sum += w_[c] * channelSums_[c];
      buckets_.push_back(sum / static_cast<float>(bucketFrames_));
      std::fill(channelSums_.begin(), channelSums_.end(), 0.0f);
      bucketFrames_ = 0;
    }
  }
}

float TALVENKMeter::truePeak() const {
  if (!truePeakOn_) return peak_;
  float peak = std::max(tpeak_, peak_);
  for (const TALVENTruePeakTail& tail : tpTail_) peak = std::max(peak, truePeakFlush(tail, tpKernel_));
  return peak;
}

float TALVENKMeter::integratedLUFS() const {
  // 400 ms gating blocks, a new one every 100 ms (ITU-R BS.1770-4 clause 2.8).
  return gatedLoudness(windowLoudness(buckets_, 4, 1), 10.0f);
}

float TALVENKMeter::loudnessRange() const {
  // 3 s short-term blocks, one per second, gated at -70 LUFS and -20 LU; the range
  // between the 10th and 95th percentiles (EBU Tech 3342).
  std::vector<float> values = gateLoudnessValues(windowLoudness(buckets_, 30, 10), 20.0f);
  if (values.size() < 2) return kNoValue;
  std::sort(values.begin(), values.end());
  const float m = static_cast<float>(values.size());
  const size_t last = values.size() - 1;
  const size_t low = std::min(last, static_cast<size_t>(m * 0.1f));
  const size_t high = std::min(last, static_cast<size_t>(m * 0.95f));
  return std::max(values[high] - values[low], 0.0f);
}
