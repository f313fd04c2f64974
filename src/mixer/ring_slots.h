#pragma once
// The slots of a stream ring are shared by one writer (the disk streamer or the
// package streamer) and the readers (the render thread and pool workers)
// without a lock. Every slot is read and written as a relaxed atomic, so that a
// reader may look at a slot while the writer replaces it, and the valid window
// tells which reads count:
//   writer: before it overwrites slots that may lie inside the window (a ring
//     that moves on, or is reset), it moves valid-from or both cells first and
//     then issues a release fence (beginOverwrite); it writes the slots; it
//     announces them by storing valid-to with release.
//   reader: it loads the cells (acquire), copies the block out of the ring,
//     issues an acquire fence and loads the cells again (windowStillHolds).
// When the reader saw a slot value written after the writer's fence, the fences
// make it see the moved cells too, and it drops the block. Any thread.
#include <atomic>
#include <cstdint>

inline float loadRingSlot(const float* slot) noexcept {
  // The ring is written through the same references; const is the reader's view.
  return std::atomic_ref<float>(*const_cast<float*>(slot)).load(std::memory_order_relaxed);
}

inline void storeRingSlot(float* slot, float value) noexcept {
  std::atomic_ref<float>(*slot).store(value, std::memory_order_relaxed);
}

// Writer: the cells were moved (relaxed or release stores) and the slots
// written from here on must not be mistaken for the old window's.
inline void beginOverwrite() noexcept { std::atomic_thread_fence(std::memory_order_release); }

// Reader, after copying block [P, P + n) read under the window [from, to) seen
// at block start: true when no writer moved the window over the block meanwhile.
// Valid-from only grows while a ring moves on; a reset either moves it back
// below what the reader saw or past the block.
inline bool windowStillHolds(const std::atomic<int64_t>& fromCell, const std::atomic<int64_t>& toCell, int64_t from,
                             int64_t P, int64_t n) noexcept {
  std::atomic_thread_fence(std::memory_order_acquire);
  const int64_t nowFrom = fromCell.load(std::memory_order_relaxed);
  const int64_t nowTo = toCell.load(std::memory_order_relaxed);
  return nowFrom >= from && nowFrom <= P && P + n <= nowTo;
}
