#pragma once
// Integrated loudness of an interleaved multichannel buffer with the channel
// weights its layout names give (ITU-R BS.1770-4: 400 ms blocks at 75 % overlap,
// absolute gate -70 LUFS, relative gate -10 LU). Any thread.
#include <cstdint>
#include <span>
#include <vector>

// Loudness in LUFS; -70 for no channels, for at most a tenth of a second of audio,
// for less than one 400 ms block, and when nothing passes the absolute gate.
float weightedLoudnessLUFS(const std::vector<float>& interleaved, int64_t channels,
                           double sampleRate);

// Energy mean of block loudnesses (LUFS) above -200, in double precision:
// 10·log10(mean of 10^((L + 0.691)/10)) - 0.691; -70 when no value is above -200.
float meanBlockLoudness(std::span<const float> blockLUFS);
