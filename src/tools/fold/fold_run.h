#pragma once
// One fold run: reads a multichannel file, measures it, folds it to stereo (plain
// fold-down or binaural) after the setup's stages, brings the stereo to the target
// loudness in up to `iterations` gain-and-limit passes and measures the outcome.
// Runs synchronously on the caller's background thread and never throws; a
// failure comes back as the result's error text.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "tools/fold/fold_result.h"
#include "tools/fold/fold_setup.h"

struct TLVFoldRun {
  TLVFoldResult result;
  std::vector<float> samples;  // folded stereo, interleaved left/right; empty after a failure
  double sampleRate = 48000;   // of the input file, Hz
};

// Called on the run's own thread with a localised text and a fraction 0..1; the
// caller forwards it to the main thread.
using TLVFoldProgress = std::function<void(const QString& text, double fraction)>;

TLVFoldRun runFold(const std::string& path, const TLVFoldSetup& setup, const TLVFoldProgress& progress = {});
