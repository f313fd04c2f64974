#pragma once
// Offline loudness of files and of a whole project, and the gained copy of a file.
// The scan runs on a background queue and reports on the main thread; the other
// routines are synchronous for the caller's job thread. Failures are the
// user-visible texts of the localisation keys "ln_read_failed" and "ln_write_failed".
#include <string>
#include <vector>

#include "core/rig_state.h"
#include "core/scan_track.h"

struct TALVENLoudnessResult {
  float lufs = -70;     // integrated loudness, LUFS
  float peakDB = -144;  // sample peak, dBFS
  double seconds = 0;   // length of the file
  std::string err;      // empty on success
  float truePeakDB = -144;  // true peak (4-times oversampled), dBTP
};

// Mixes the tracks to mono on the timeline (offsets, trims, fades, gains, spatial
// weights) at the sample rate and measures them; returns at once. Progress (every
// 2 %) and the one completion (LUFS; -70 when nothing is measurable or a read fails
// part-way) arrive on the main thread. Fills core's scanProjectLoudness slot.
void projectLoudnessScan(std::vector<TALVENScanTrack> tracks, TALVENScanProgress progress,
                         TALVENScanCompletion completion, double sampleRate);

// Integrated loudness, sample peak, true peak and length of a file, measured at
// its own rate block by block (memory does not grow with its length). A file of more channels
// than kMaxMeasuredChannels is refused before it is read (the text of
// kLoudnessTooManyChannels), and so is one whose header marks Ambisonics
// (kLoudnessAmbisonic): BS.1770 weighs speaker channels, and spherical harmonics
// are none. One that cannot be read to its end is a failure.
TALVENLoudnessResult measureFileLoudness(const std::string& path);

// Copies the source with a gain (dB) into linear PCM of the bit depth (or float:
// 64-bit when the depth is 64, else 32-bit) in the container of the destination's extension, at the source's rate and
// channel count. The destination appears only when the whole copy succeeded.
// Returns the empty text on success.
std::string applyGainToFile(const std::string& source, int bitDepth, bool isFloat, const std::string& destination,
                            float gainDB);

// The localisation keys of the failures above; kLoudnessTooManyChannels takes
// the file's channel count and the limit.
inline constexpr const char* kLoudnessReadFailed = "ln_read_failed";
inline constexpr const char* kLoudnessWriteFailed = "ln_write_failed";
inline constexpr const char* kLoudnessTooManyChannels = "ln_too_many_channels";
inline constexpr const char* kLoudnessAmbisonic = "ln_ambisonic";

// The most channels a file may have to be measured: as many as a speaker rig has outputs.
inline constexpr int kMaxMeasuredChannels = static_cast<int>(rigMaxChannels);
