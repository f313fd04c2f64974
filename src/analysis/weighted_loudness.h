#pragma once
// Integrated loudness of an interleaved multichannel buffer with the channel
// weights its layout names give (ITU-R BS.1770-4: 400 ms blocks at 75 % overlap,
// absolute gate -70 LUFS, relative gate -10 LU). Any thread.
#include <cstdint>
#include <vector>

// Loudness in LUFS; -70 for no channels, for at most a tenth of a second of audio,
// for less than one 400 ms block, and when nothing passes the absolute gate.
float weightedLoudnessLUFS(const std::vector<float>& interleaved, int64_t channels,
                           double sampleRate);
