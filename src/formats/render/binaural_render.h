#pragma once
// Headphone stereo of a scene: the scene is downfolded to a speaker layout in a
// temporary file, and each channel of that file is rendered as a virtual
// speaker at its table position through a spherical-head binaural renderer of
// its own, shaped by a reference profile's head. Runs on the calling job's
// thread, stops between blocks when jobCancelRequested is set. On false nothing
// is left at the destination and an older file there is untouched.
#include "analysis/ref_profile.h"
#include "core/neutral_scene.h"
#include "formats/render/downfold.h"

#include <string>
#include <string_view>

// The head of a binaural render: the profile's id as the user picked it (empty:
// none picked) and the profile it names.
struct TALVENBinauralHead {
  std::string profileId;
  TLVRefProfile profile;
};
// The profile of a non-empty id from the shared store (an unknown id gives the
// default profile), the built-in default for an empty id. Main thread: the
// store is main-thread only, so the caller resolves the head before the job.
TALVENBinauralHead binauralHead(const std::string& profileId);

// Downfolds the scene to `viaKey` (an unknown key gives the stereo table) into a
// temporary file below the program's temporary folder, removed on every path,
// and renders that file as below. Progress runs 0 → 0.5 in the downfold and
// 0.5 → 1 in the binaural step. False after a log line ("Binaural: …"), or
// silently when cancelled.
bool renderBinaural(const TALVENNeutralScene& scene, std::string_view viaKey, const std::string& destination,
                    const TALVENBinauralHead& head, const TALVENProgress& progress = {});

// Renders a file of the layout `key` (its channel count must be the layout's)
// into two channels at the file's rate, the first 32 rows as virtual speakers.
// With a profile id picked, the head's line is logged. False after a log line,
// or silently when cancelled.
bool renderBinauralLayout(const std::string& file, std::string_view key, const std::string& destination,
                          const TALVENBinauralHead& head, const TALVENProgress& progress = {});
