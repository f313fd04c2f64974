#pragma once
// The signal stages of a fold run on interleaved 32-bit float buffers: bass mono,
// height lift and low-mid taming on the multichannel mix, the binaural fold (the
// alternative to the plain stereo fold-down) and the two sample-peak limiters of
// the loudness passes. Channels are told apart by the names channelNamesForCount
// gives their count. Degenerate input comes back unchanged; nothing fails. Plain
// functions, no state between calls; any background thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// All full-range channels share one mono bass below crossoverHz (their low bands
// summed and divided by their count) and keep their own content above it; the
// LFE keeps its samples. Off at 20 Hz or below and for fewer than 2 channels.
std::vector<float> bassMono(std::vector<float> buffer, int64_t channels, double sampleRate, double crossoverHz);

// The height channels (a second letter "t": Ltf, Rtf, Ltm, Rtm, Ltr, Rtr) scaled
// by gainDB; nothing for fewer than 3 channels or |gainDB| of at most 0.05.
std::vector<float> heightLift(std::vector<float> buffer, int64_t channels, float gainDB);

// Lowers the 150-400 Hz band of every channel when the channels share it: by
// largestCutDB at a mean |correlation| over all channel pairs of 0.8 or more,
// not at all at 0.3 or less, linearly between; a cut of 0.1 dB or less is left
// out. Nothing for fewer than 3 channels or a largest cut of at most 0.05 dB.
std::vector<float> lowMidTame(std::vector<float> buffer, int64_t channels, double sampleRate, float largestCutDB);

// The speaker layout an input of this many channels is rendered binaurally as:
// 8 channels are 7.1 (as their channel names say), other counts take their
// default layout; empty for counts without one.
std::string binauralFoldLayoutKey(int64_t channels);

// Interleaved stereo of n / channels frames: channel i rendered binaurally from
// speaker i of the layout (the LFE at its table position), in blocks of 4,096
// frames through one private renderer. A key without a table gives the plain
// fold-down; fewer than 3 channels come back unchanged.
std::vector<float> binauralFold(std::vector<float> buffer, int64_t channels, std::string_view layoutKey,
                                double sampleRate, float itdScale, float shadowScale, float headRadius_m);

// Sample-peak limiter in place: 5 ms look-ahead (the window sampled at a stride of
// an eighth), instant attack, 50 ms release; no sample ends above the linear
// ceiling (a frame's gain is rounded down where ceiling / peak rounded up). Returns the mean gain reduction in dB over the frames it reduced by
// more than 0.999, 0 when none.
float limitPeaks(std::span<float> buffer, int64_t channels, double sampleRate, float ceiling);

struct TLVLimitedBuffer {
  std::vector<float> samples;
  float figureDB = 0;  // mean of the three band figures plus the figure of the sum
};
// Working buffers of limitThreeBand that a caller limiting the same buffer again
// and again keeps between calls, so they are allocated once.
struct TLVThreeBandScratch {
  std::vector<float> mid, high, gain;
};
// Splits into bands below lowHz, between, and above highHz, limits each at the
// ceiling times its factor, sums them and limits the sum at the ceiling.
TLVLimitedBuffer limitThreeBand(std::vector<float> buffer, int64_t channels, double sampleRate, float ceiling,
                                double lowHz, double highHz, float lowFactor, float midFactor, float highFactor,
                                TLVThreeBandScratch* scratch = nullptr);
