#pragma once
// Fixed sizes of the object mixer. Every seconds-to-frames conversion in the
// mixer multiplies by mixerSampleRate and truncates toward zero.
#include <cstdint>

inline constexpr int64_t mixerSampleRate = 48'000;  // frames per second, the only rate
inline constexpr int mixerMaxBlock = 4'096;          // frames, the largest block mixed
inline constexpr int32_t mixerSlotCount = 65'536;    // object slots and voice slots
inline constexpr int mixerChannelCount = 16;         // output channels
inline constexpr float mixerGainSmooth = 0.3f;       // fraction of the gain step taken per block
inline constexpr int64_t mixerInitialMaxFrames = 8'092;
