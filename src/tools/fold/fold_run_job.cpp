#include "tools/fold/fold_run_job.h"

#include <cmath>
#include <optional>

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "analysis/weighted_loudness.h"

namespace {

// A fold-down this quiet or quieter keeps its level: there is nothing to match.
constexpr float kFoldSilentLUFS = -70;

}  // namespace

TLVFoldRunOutcome foldRunJob(const std::string& path, const TLVFoldSetup& setup, const TLVFoldProgress& progress) {
  TLVFoldRunOutcome outcome{runFold(path, setup, progress), {}};
  if (!outcome.run.result.err.empty()) return outcome;
  std::optional<InterleavedPCM> source = readInterleavedPCM(path);
  if (!source || source->channels < 3) return outcome;
  outcome.rawFold = foldDownToStereo(source->samples, source->channels);
  const double sampleRate = source->sampleRate;
  source.reset();
  const float loudness = weightedLoudnessLUFS(outcome.rawFold, 2, sampleRate);
  if (loudness > kFoldSilentLUFS) {
    // Level-matched in place, so before and after differ by the processing, not the level.
    const auto gain = float(std::pow(10.0, double(outcome.run.result.outLUFS - loudness) / 20.0));
    for (float& sample : outcome.rawFold) sample *= gain;
  }
  return outcome;
}
