#pragma once
// The fold pane's background run: the fold itself, then, for a source of three
// or more channels, its plain fold-down read anew as the "before" to listen
// against, brought to the result's loudness when it measures above -70 LUFS.
// Synchronous, for a background queue; never throws.
#include <functional>
#include <string>
#include <vector>

#include "tools/fold/fold_run.h"

struct TLVFoldRunOutcome {
  TLVFoldRun run;
  std::vector<float> rawFold;  // interleaved stereo at the run's rate; empty after a failure or below 3 channels
};

TLVFoldRunOutcome foldRunJob(const std::string& path, const TLVFoldSetup& setup, const TLVFoldProgress& progress);

// The work a pane runs for "run" (foldRunJob in the program).
using TLVFoldRunWork =
    std::function<TLVFoldRunOutcome(const std::string& path, const TLVFoldSetup& setup, const TLVFoldProgress& progress)>;
