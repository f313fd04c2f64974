#pragma once
// The readings the multichannel import window offers for a file: the speaker
// layouts of its channel count, then Ambisonics orders whose (n + 1)² channels
// it has ("ambi1" … "ambi3"); their shown names; the decode targets; and the
// file's length from its chunk map. Plain functions; any thread.
#include "core/wav_chunks.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The layouts an Ambisonics file is decoded to, in the order offered.
inline constexpr std::array<std::string_view, 3> mchDecodeTargets{"5.1.4", "7.1.4", "9.1.6"};

// layoutsWithChannelCount, then "ambi<n>" for each order 1 … 3 with (n + 1)² == channels.
std::vector<std::string> mchChoices(int64_t channels);

// The Ambisonics order of a reading ("ambi2" gives 2); 0 for a speaker layout.
int mchAmbisonicsOrder(std::string_view choice);

// "FOA", "HOA2", "HOA3" for the Ambisonics readings, else the layout's display name.
std::string mchChoiceText(std::string_view choice);

// dataLength / (channels × (bitDepth / 8), whole bytes) / sampleRate; 0 when the
// frame size or the rate is below 1.
double mchSeconds(const TALVENWavChunks& chunks);
