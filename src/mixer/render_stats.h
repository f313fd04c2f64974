#pragma once
// Real-time statistics of the render blocks that the time driver and the
// system check read. Written by the render thread, read (and reset) by the main
// thread; a slightly stale value is fine.
#include <atomic>
#include <cstdint>

inline std::atomic<int64_t> voicesMixed{0};     // voices mixed in the last block
inline std::atomic<bool> poolUsed{false};       // the worker pool mixed the last block
inline std::atomic<int64_t> poolMixTotal{0};    // voice-channel mixes done by pool workers
inline std::atomic<int64_t> poolShares{0};      // shares of pooled blocks
inline std::atomic<int64_t> poolWorkerShares{0};  // ... of which workers mixed (the render thread the rest)
inline std::atomic<int64_t> poolTakenOverShares{0};  // shares a worker was late with, mixed again by the render thread
inline std::atomic<int64_t> runawayCount{0};    // blocks silenced by the runaway guard
inline std::atomic<int64_t> runawayChannel{-1}; // 0-based channel of the last one
inline std::atomic<float> runawayPeak{0.0f};    // its peak
inline std::atomic<int64_t> rtMaxTicks{0};      // longest block so far, steady-clock ns
inline std::atomic<int64_t> rtCmdTicks{0};      // ... of which draining commands
inline std::atomic<int64_t> rtMixTicks{0};      // ... and the rest of the block
inline std::atomic<double> renderTotalMs{0.0};  // summed block times while playing
