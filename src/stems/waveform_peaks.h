#pragma once
// The overview of a file for the preview player's waveform: the largest
// absolute sample over all channels in each of `bins` equal runs of frames
// (length ÷ bins, at least 1), normalised to the largest bin unless all are 0.
// Reads the file once, in 65,536-frame blocks into one buffer. Any thread.
#include <string>
#include <vector>

inline constexpr int kWaveformBins = 600;

// Bins past the last are never stored: the last (length mod bins) frames of a
// file of at least `bins` frames are left out; a shorter file fills its first
// `length` bins. An unfinished last bin counts when it holds a sample above 0.
// Empty when the file cannot be read or has no frames; a read error part way
// keeps the bins read so far.
std::vector<float> waveformPeaks(const std::string& path, int bins = kWaveformBins);
