#pragma once
// Finds the stretches of a track's audio file in which it actually sounds, so
// that only those are cut into slices. The file is reduced to RMS levels of
// short windows (of each frame's loudest channel); loud windows open a segment,
// quieter but not silent neighbours widen it, a hold keeps it open after the
// sound stops, near segments merge and very short ones are dropped.
// Plain C++; any thread but the render thread.
#include "core/spatial.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct TLVSegment {
  double startSec = 0;  // seconds from the file start
  double endSec = 0;
  float peakDB = -120;  // level of the loudest window
  friend bool operator==(const TLVSegment&, const TLVSegment&) = default;
};

struct TLVTrackSplit {
  std::string trackId;
  std::string filename;  // the track's audio file in the project folder
  double duration = 0;   // the file's length in seconds; 0 when it cannot be opened
  std::vector<TLVSegment> segments;  // ascending
};

struct TLVSplitSettings {
  float openThresholdDB = -60;    // a louder window opens or continues a segment
  float extendThresholdDB = -90;  // louder neighbours widen a segment
  double maxExtendSec = 3.0;      // widening on each side at most
  double holdSec = 1.5;           // a segment lasts at least this long after its end window
  double preRollSec = 0.05;       // and starts at least this long before its first loud window
  double mergeGapSec = 1.0;       // closer segments merge
  double minLengthSec = 0.15;     // shorter segments are dropped
  int64_t windowFrames = 1024;
};

// One analysis window: linear RMS level and the time of its last frame.
struct TLVLevelWindow {
  float level = 0;
  double time = 0;
};

using TLVSplitProgress = std::function<void(int64_t done, int64_t total)>;

// Analyses the track at `index` (its file must be a regular file inside the
// project folder) and stores its split at that index of `results` under `lock`,
// counting `done` up and calling `progress` (when given) inside the lock.
void splitTrackBySilence(size_t index, const std::vector<TALVENTrack>& tracks, const std::string& projectFolder,
                         const TLVSplitSettings& settings, std::mutex& lock, std::vector<TLVTrackSplit>& results,
                         int64_t& done, const TLVSplitProgress& progress);

// All tracks at once on the shared pool: one split per track, in track order.
std::vector<TLVTrackSplit> splitTracksBySilence(const std::vector<TALVENTrack>& tracks,
                                                const std::string& projectFolder, const TLVSplitSettings& settings,
                                                const TLVSplitProgress& progress = {});

// The segments of an audio file; empty when it cannot be read.
std::vector<TLVSegment> detectSegments(const std::string& path, const TLVSplitSettings& settings);

std::vector<TLVSegment> segmentsFromLevels(const std::vector<TLVLevelWindow>& windows,
                                           const TLVSplitSettings& settings, float openThresholdLinear,
                                           double fileLength_s);

// The share of `length_s` the segments cover; 0 for a length ≤ 0.
double segmentCoverage(const std::vector<TLVSegment>& segments, double length_s);
