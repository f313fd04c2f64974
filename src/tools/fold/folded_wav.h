#pragma once
// The folded stereo as a WAV file: 2 channels at the run's rate, integer PCM of
// the given depth (32: float), little-endian. The frames go to a temporary file
// beside the target, which takes the target's name only once it is complete, so
// a failed write leaves an existing target whole. Synchronous, for a background
// queue.
#include <string>
#include <vector>

// Writes n / 2 frames of the interleaved left/right samples. Returns the empty
// text on success, else the user-visible error ("fo_err_empty" for no samples,
// which touches nothing; "fo_err_write" for every file error).
std::string writeFoldedWAV(const std::vector<float>& samples, const std::string& path, int bits, double sampleRate);
