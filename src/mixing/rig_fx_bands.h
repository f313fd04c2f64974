#pragma once
// The band lists of the speaker filter editor: up to five filter bands per
// output channel, edited one field at a time with the editor's limits. Plain
// C++, any thread.
#include "engine/channel_fx.h"

#include <array>
#include <string_view>
#include <vector>

using RigFXBands = std::vector<TALVENFilterSpec>;

inline constexpr int rigFXBandCount = 5;
// The kinds in the order the picker offers them.
inline constexpr std::array<std::string_view, 7> rigFXKinds = {"off",       "highpass", "lowpass", "lowshelf",
                                                               "highshelf", "peak",     "notch"};

// The band shown for a row without a stored band and used to fill gaps.
TALVENFilterSpec rigFXDefaultBand();

// The first five bands.
RigFXBands firstBands(RigFXBands bands);
// The list padded with default bands until it holds band n (0 … 4).
RigFXBands paddedTo(RigFXBands bands, int n);

// Typed values held to the editor's ranges.
float clampedBandFreq(float hz);   // 10 … 20,000 Hz
float clampedBandQ(float q);       // 0.1 … 10
float clampedBandGain(float db);   // −24 … +24 dB

// Bands whose type is not "off" (the speaker list's badge).
int activeBandCount(const RigFXBands& bands);
// "peak" and the shelves use the gain.
bool bandUsesGain(std::string_view type);
