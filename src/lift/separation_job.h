#pragma once
// One separation of an audio file into stereo stem files, as the separation
// window's job runs it: the model file loaded through the bridge, the source
// read at 48 kHz (a mono file on both sides, channels past the second left
// out), separated, and each source written as a 32-bit float stereo WAV
// "<outDir>/<base>_stems/<base>_<name>.wav". All the files or none: a failure
// or a cancel (jobCancelRequested, read after the separation and after every
// file) leaves none. Blocks: call on a background queue. Begins and ends a job.
#include "lift/lift_stem.h"

#include <functional>
#include <string>
#include <vector>

// The model file of a separation into 4 sources (the DSP split's descriptor)
// or into 6 (which no installed kit offers).
std::string separationModelPath(bool use6s);

struct SeparationJobResult {
  // Empty on success; else the localisation key of the failure
  // ("sep_err_no_model", "sep_err_read", "sep_err_failed", "sep_err_write",
  // "job_aborted").
  std::string errorKey;
  std::vector<std::string> stems;       // written files, in source order
  std::vector<TALVENLiftStem> liftStems;  // the same with their roles
  double elapsed_s = 0;
};

// fraction 0 … 1 and the bridge's message; called on the job's thread and the kit's workers.
using SeparationJobProgress = std::function<void(float fraction, const std::string& message)>;

SeparationJobResult runSeparationJob(const std::string& source, const std::string& outDir, bool use6s,
                                     const SeparationJobProgress& progress = {});

// The role a separated source is lifted with: drums, bass and vocals to their
// "stem.*" roles, every other source to "stem.other".
std::string liftRoleOfSource(const std::string& name);
