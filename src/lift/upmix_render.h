#pragma once
// The upmix render: a stereo file turned into an interleaved signal for the
// speakers of a layout under one upmix model, peak-limited by one gain and
// measured (input, output and fold-back peaks, fold energy change, energy
// shares per channel group). The bass stays in the left and right fronts, the
// mid signal feeds the centre, the upper side signal the sides, wides and
// rears with per-channel delays, each side's upper band the heights, and
// transients are held back from surrounds and heights. Runs synchronously on
// the caller's background thread, reads the shared cancel flag between its
// stages and never throws; failures come back as the result's error text.
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "lift/upmix_model.h"

struct TLVUpmixRun {
  TLVUpmixResult result;
  std::vector<float> samples;  // channels x frames, interleaved; empty after a failure
};

// Called on the render's thread with a localised stage text and a fraction 0 … 1.
using TLVUpmixProgress = std::function<void(const QString& text, double fraction)>;

TLVUpmixRun upmixStereo(const std::string& path, const std::string& layout, const TLVUpmixModel& model,
                        const TLVUpmixProgress& progress = {});

// out[j] = in[j - k] for j >= k, 0 before; k <= 0 or k >= the length leaves the
// buffer undelayed.
std::vector<float> delayedCopy(const std::vector<float>& in, long long k);

// Transient weight per sample, 0 … 1, from a 2 ms and a 150 ms envelope
// follower of |x|; all 0 for fewer than 17 samples.
std::vector<float> transientEnvelope(const std::vector<float>& x, double sampleRate);
