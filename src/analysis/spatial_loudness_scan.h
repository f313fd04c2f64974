#pragma once
// How loud a project is on the active speaker rig, measured without playing it:
// every track is read, folded to mono, panned onto the rig speakers with the
// playback panning, summed per speaker on the 48 kHz timeline and measured by
// ITU-R BS.1770-4, beside a 4× interpolated peak over all speaker feeds. Tracks
// stand still at their given positions; motion is not applied.
#include "core/package_types.h"

#include <functional>
#include <string>
#include <vector>

// One track of a scan.
struct TALVENSpatialScanTrack {
  std::string url;      // the audio file (absolute path; any channel count, frames placed 1:1 at 48 kHz)
  double offset = 0;    // start on the timeline, seconds
  double trimStart = 0; // seconds skipped at the start of the file
  float gain = 1.0f;    // linear
  float x = 0, y = 0, z = 0;  // metres: x right, y up, z front
  float spread = 0;     // handed to the rig panning
};

struct TALVENSpatialScanResult {
  float integratedLUFS = -70.0f;  // -70 when nothing passes the gates
  float peakDB = -120.0f;         // -120 at or below 1e-7
};

using TALVENSpatialScanProgress = std::function<void(double fraction)>;
using TALVENSpatialScanCompletion = std::function<void(float integratedLUFS, float peakDB)>;

// Takes TALVEN_RIG_SPEAKERS and rigFocus now (main thread) and scans on the
// background pool; returns at once. Progress (in steps of more than 2 %) and then
// the one completion arrive on the main thread.
void scanSpatialLoudness(std::vector<TALVENSpatialScanTrack> tracks, TALVENSpatialScanProgress progress,
                         TALVENSpatialScanCompletion completion);

// The scan itself, on the calling thread, for a given rig and focus; progress is
// called on the calling thread. No rig, no track, nothing readable, or a read that
// fails part-way give (-70, -120).
TALVENSpatialScanResult measureSpatialLoudness(const std::vector<TALVENSpatialScanTrack>& tracks,
                                               const std::vector<TALVENRigSpeaker>& speakers, float focus,
                                               const TALVENSpatialScanProgress& progress);
