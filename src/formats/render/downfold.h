#pragma once
// A whole neutral scene rendered into one bed file of a speaker layout: bed
// channels go to the speaker of their label (or, in a layout without it, are
// panned at their own direction), objects are panned along their trajectories
// (or routed by the snapshot's bed map), every source with its clip timing,
// fades and gain; the sum is written as 24-bit WAVE. Runs on the calling job's
// thread, stops between blocks when jobCancelRequested is set.
#include "core/neutral_scene.h"
#include "formats/render/pan_snapshot.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Progress of a long render: the share done, 0 to 1, on the job's thread.
using TALVENProgress = std::function<void(double fraction)>;

// Frames per block of the downfold.
inline constexpr size_t kDownfoldBlockFrames = 32768;

// Renders the scene into `destination` in the layout `layoutKey` (an unknown key
// gives the stereo table) at the scene's sample rate. True when the file was
// written whole; false after a log line ("Downfold: …"), or silently when
// cancelled. On false nothing is left at the destination and an older file
// there is untouched. Without a snapshot no object is routed by the bed map and
// the program's current focus and centre switches apply.
bool downfoldScene(const TALVENNeutralScene& scene, std::string_view layoutKey, const std::string& destination,
                   const TALVENProgress& progress = {}, const std::optional<TALVENPanSnapshot>& snapshot = std::nullopt);
