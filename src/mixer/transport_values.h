#pragma once
// Process-wide transport switches the render cycle reads at the content end.
// Written on the main thread (player and live input), read by the render thread.
#include <atomic>

inline std::atomic<bool> playerLoopOn{false};      // restart at the loop start at the end
inline std::atomic<bool> liveNoContentEnd{false};  // the transport has no end (live input)
