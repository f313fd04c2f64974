#pragma once
// Fixed sizes of the object mixer, and its one seconds-to-frames conversion.
#include <cstdint>
#include <limits>

inline constexpr int64_t mixerSampleRate = 48'000;  // frames per second, the only rate
inline constexpr int mixerMaxBlock = 4'096;          // frames, the largest block mixed
inline constexpr int32_t mixerSlotCount = 65'536;    // object slots and voice slots
inline constexpr int mixerChannelCount = 16;         // output channels
inline constexpr int64_t mixerInitialMaxFrames = 8'092;

// An object or voice slot inside the mixer's tables.
inline constexpr bool validMixerSlot(int64_t slot) { return slot >= 0 && slot < mixerSlotCount; }

// Seconds to frames at the mixer's rate: truncated toward zero; negative (and
// NaN) times become 0, times beyond the range the largest frame count.
inline int64_t mixerFramesOf(double seconds) {
  const double frames = seconds * static_cast<double>(mixerSampleRate);
  if (!(frames > 0.0)) return 0;
  if (frames >= 9.2e18) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(frames);
}
