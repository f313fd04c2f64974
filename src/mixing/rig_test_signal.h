#pragma once
// The speaker test's signal: the user's own "test_noise.wav" in the rigs folder
// when it is at the test's exact rate, else pink noise. Main thread.
#include <QString>
#include <optional>
#include <vector>

// The mono test buffer of the file at `path`: its first channel, when the file
// opens as audio at exactly `sampleRate` with at least one frame. A read error
// part-way keeps the frames read before it (and logs how many of the claimed
// frames came); none read, a rate that differs, a file of 2^32 frames or more,
// or no file at all give none. Memory is taken as the frames are read, never
// for a length a header claims. Logs the frames used.
std::optional<std::vector<float>> loadTestSignalFile(const QString& path, double sampleRate);

// <rigs folder>/test_noise.wav.
QString testSignalPath();
