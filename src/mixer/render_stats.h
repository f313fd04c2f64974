#pragma once
// Statistics of the last render blocks that the time driver and the system
// check read. Written by the render thread, read (and reset) by the main thread.
#include <atomic>
#include <cstdint>

inline std::atomic<int64_t> voicesMixed{0};    // voices mixed in the last block
inline std::atomic<bool> poolUsed{false};      // the worker pool mixed the last block
inline std::atomic<int64_t> poolMixTotal{0};   // voice-channel mixes done by pool workers
