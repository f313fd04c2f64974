#pragma once
// Blocks of a long job made on a thread of their own, up to a number of slots
// ahead of the caller that takes them in order: a file's reading and
// processing run beside its writing. A helper woken at every block would
// serve the same on an idle machine, but on a busy one its wake-up comes after
// the caller has done its own part and the two halves run one after the other;
// a maker with slots to spare catches up whenever it gets a core.
//
// Threads: construct, take and release on one thread (the caller's); make runs
// on the pipeline's thread, one call at a time, block after block, or inside
// take on the caller's thread when no thread could be started.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class BlockPipeline {
 public:
  // make(block, slot) fills slot (0 … slots − 1) with block `block` (0 …
  // blocks − 1) and returns false to end the job there (that block is still
  // taken, so the caller sees why). A slot is filled again only after the
  // caller released the block it held.
  using Make = std::function<bool(int64_t block, size_t slot)>;
  BlockPipeline(int64_t blocks, size_t slots, Make make);
  ~BlockPipeline();  // stops making (after the block being made) and joins
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  // The slot of the next block once it is made; none after the last block or
  // after the block whose make returned false.
  std::optional<size_t> take();
  // The block taken last is done with.
  void release();

 private:
  void run() noexcept;

  const int64_t blocks_;
  const size_t slots_;
  const Make make_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t made_ = 0;      // under mutex_: blocks made
  int64_t released_ = 0;  // under mutex_: blocks the caller released
  bool ended_ = false;    // under mutex_: make returned false
  bool stopping_ = false; // under mutex_: the caller is gone
  int64_t taken_ = 0;     // caller only
  bool lastOK_ = true;    // caller only, without a thread: what the last make returned
  std::thread thread_;
};
