#pragma once
// Process-wide transport switch the render cycle reads at the content end.
// Written on the main thread (player), read by the render thread. The live
// input's no-end switch (liveNoContentEnd) lives with the player state.
#include <atomic>

inline std::atomic<bool> playerLoopOn{false};  // restart at the loop start at the end
