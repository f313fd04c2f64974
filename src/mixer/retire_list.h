#pragma once
// Deferred reclamation of memory the render thread may still read (sample
// buffers, stream rings, replaced render hooks). The main thread retires an
// item stamped with the last command it issued and the current epoch; the item
// is freed once the render thread has applied that command and finished a
// block that began after the retirement.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class RetireList {
 public:
  // Main thread.
  void retire(std::shared_ptr<const void> item, uint64_t lastCommandSeq);
  // Main thread: frees every item the render thread can no longer see.
  void collect();
  size_t size() const { return items_.size(); }

  // Render thread: the epoch a block starts in, and the end of that block with
  // the sequence of the last command applied so far.
  uint64_t blockBegin() const noexcept { return epoch_.load(std::memory_order_acquire); }
  void blockEnd(uint64_t epoch, uint64_t appliedSeq) noexcept {
    appliedSeq_.store(appliedSeq, std::memory_order_release);
    finishedEpoch_.store(epoch, std::memory_order_release);
  }

 private:
  struct Item {
    std::shared_ptr<const void> item;
    uint64_t seq;
    uint64_t epoch;
  };
  std::vector<Item> items_;                // main thread only
  std::atomic<uint64_t> epoch_{0};         // main writes, render reads at block start
  std::atomic<uint64_t> finishedEpoch_{0}; // render writes at block end, main reads
  std::atomic<uint64_t> appliedSeq_{0};    // render writes at block end, main reads
};
