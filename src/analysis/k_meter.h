#pragma once
// TALVENKMeter: a multichannel BS.1770-4 meter for offline renders and files, at any
// sample rate and channel count. Besides the K-weighted 100 ms bucket history
// (integrated loudness and loudness range) it keeps the sample peak and, unless
// switched off, the 4-times true peak. Memory grows with the channels and the
// number of buckets, never with the frames of a block. One job thread at a time.
#include <cstdint>
#include <vector>

#include "analysis/k_weighting.h"
#include "analysis/true_peak.h"

class TALVENKMeter {
 public:
  // channels is raised to at least 1; weights are padded with 1.0 up to the channel
  // count (a longer list stays whole). The K-weighting is designed for the rate.
  // Without truePeakOn, truePeak() reads the sample peak.
  TALVENKMeter(int64_t channels, std::vector<float> weights, double sampleRate, bool truePeakOn = true);

  // n frames of `arrays` channel arrays (each holding at least n samples). Channels
  // beyond the meter's count are ignored; missing ones contribute nothing.
  void process(const float* const* channels, int64_t arrays, int64_t n);

  // Gated integrated loudness in LUFS; -999 under 400 ms or when nothing passes.
  float integratedLUFS() const;
  // Loudness range in LU (EBU Tech 3342); -999 under 3 s or with fewer than two
  // gated short-term values.
  float loudnessRange() const;

  int64_t channelCount() const { return chN_; }
  const std::vector<float>& weights() const { return w_; }
  float peak() const { return peak_; }    // largest |sample|, linear
  // Largest interpolated magnitude (linear), the last samples' windows included;
  // never below peak().
  float truePeak() const;
  // Mean square of every closed bucket, in order.
  const std::vector<float>& buckets() const { return buckets_; }

 private:
  int64_t chN_;
  std::vector<float> w_;
  double sr_;
  TALVENKWeighting kw_;
  std::vector<TALVENKFilterState> state_;
  bool truePeakOn_;
  std::vector<float> channelSums_;  // per channel: squared K-weighted samples of the open bucket
  int64_t bucketFrames_ = 0;
  int64_t bucketLen_;
  std::vector<float> buckets_;
  float peak_ = 0;
  float tpeak_ = 0;
  std::vector<TALVENTruePeakTail> tpTail_;
  TALVENTruePeakKernel tpKernel_;
};

// BS.1770 gating of loudness values (LUFS): those above -70, then those strictly
// above the gated mean minus the relative gate (LU). Empty when nothing is above -70.
std::vector<float> gateLoudnessValues(const std::vector<float>& values, float relativeGate);
// Energy mean of the values that pass gateLoudnessValues, in LUFS; -999 when none.
float gatedLoudness(const std::vector<float>& values, float relativeGate);
