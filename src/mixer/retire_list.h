#pragma once
// Deferred reclamation of memory that threads other than the main thread may
// still read (sample buffers, stream rings and sources, replaced render hooks,
// the disk streamer's source lists). The main thread retires an item stamped
// with the last command it issued and the current epoch; the item is freed once
// the render thread has applied that command and finished a block that began
// after the retirement, and, while the disk streamer runs, once its disk pass
// has done the same.
#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>

class RetireList {
 public:
  // Main thread; the sequences of successive calls never fall.
  void retire(std::shared_ptr<const void> item, uint64_t lastCommandSeq);
  // Main thread: frees every item no reader can still see.
  void collect();
  size_t size() const { return items_.size(); }

  // Render thread: the epoch a block starts in, and the end of that block with
  // the sequence of the last command applied so far.
  uint64_t blockBegin() const noexcept { return epoch_.load(std::memory_order_acquire); }
  void blockEnd(uint64_t epoch, uint64_t appliedSeq) noexcept {
    appliedSeq_.store(appliedSeq, std::memory_order_release);
    finishedEpoch_.store(epoch, std::memory_order_release);
  }

  // The disk thread's passes, which read the stream sources.
  uint64_t passBegin() const noexcept { return epoch_.load(std::memory_order_acquire); }
  void passEnd(uint64_t epoch) noexcept { passFinished_.store(epoch, std::memory_order_release); }
  // Main thread: from now on items also wait for the passes (before the disk
  // thread starts), or no pass can run any more (after it was joined).
  void passReaderStarts() { passFinished_.store(epoch_.load(std::memory_order_acquire), std::memory_order_release); }
  void passReaderStopped() { passFinished_.store(noPassReader, std::memory_order_release); }

 private:
  static constexpr uint64_t noPassReader = std::numeric_limits<uint64_t>::max();
  struct Item {
    std::shared_ptr<const void> item;
    uint64_t seq;
    uint64_t epoch;
  };
  std::deque<Item> items_;                         // main thread only, oldest first
  std::atomic<uint64_t> epoch_{0};                 // main writes, readers read at block or pass start
  std::atomic<uint64_t> finishedEpoch_{0};         // render writes at block end, main reads
  std::atomic<uint64_t> appliedSeq_{0};            // render writes at block end, main reads
  std::atomic<uint64_t> passFinished_{noPassReader};  // disk thread writes at pass end, main reads
};
