#pragma once
// Left/right and mid/side stems of a stereo file: mono 32-bit float WAVs at the
// source's rate (RF64 past the 4 GiB a WAV header can state), named after the
// source ("<base>_L.wav", "_R.wav", "_M.wav", "_Side_L.wav", "_Side_R.wav"), in
// an output folder made when missing. Files of the same names are replaced.
// A render gives all its parts or none: the files are written under temporary
// names and renamed once complete; a failure or a cancel leaves none behind.
//
// Synchronous and stateless: call on a background queue. Both read
// jobCancelRequested after every block and never set or clear it.
#include "lift/lift_stem.h"

#include <cstdint>
#include <string>
#include <vector>

// Frames read and written per block by the mid/side renderer.
inline constexpr int64_t kMSBlockFrames = 65536;

// Channel 0 as "left" and channel 1 as "right" (silent for a mono source), in
// that order; none when the source cannot be read, is empty or cut short, an
// output cannot be written, or a cancel was requested.
std::vector<TLVSeparatorPart> renderLRStems(const std::string& source, const std::string& outputFolder);

// Called after every block with the fraction of the source done (0 … 1).
using MSProgress = void (*)(double fraction, void* context);

// "mid" (l + r) × 0.5, "side_l" (l − r) × 0.5 and "side_r" −((l − r) × 0.5) of
// channels 0 and 1, in that order, computed in 32-bit float; further channels
// are ignored. None when the source cannot be read, has fewer than 2 channels
// or no frames, an output cannot be created or written, the source ends before
// its stated length, or a cancel was requested.
std::vector<TLVSeparatorPart> renderMSStems(const std::string& source, const std::string& outputFolder,
                                            MSProgress progress = nullptr, void* context = nullptr);

// The last path component without its extension: the base of the stem names.
std::string stemBaseName(const std::string& source);
