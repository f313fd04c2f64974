#pragma once
// What the live tests share: the JACK server's ports and connections as
// jack_lsp reports them (the independent judge), and a consumer that records
// what the live input hands on, from the first block that carries sound.
#include "live/live_in_io.h"
#include "support/allocation_counter.h"
#include "support/jack_links.h"
#include "support/jack_test_server.h"
#include "support/test_env.h"

#include <algorithm>
#include <atomic>
#include <sstream>
#include <string>
#include <vector>

namespace livetest {

// The server's ports whose names start with `prefix`, by `jack_lsp`.
inline size_t portsStartingWith(const std::string& prefix) {
  std::istringstream lines(testenv::commandOutput(testenv::jackTool("jack_lsp")));
  size_t count = 0;
  for (std::string line; std::getline(lines, line);) count += line.rfind(prefix, 0) == 0;
  return count;
}

// Records interleaved blocks into room made beforehand, from the first block
// with sound; notes the calling thread's allocations between its first and
// last block.
class BlockRecorder final : public TALVENLiveConsumer {
 public:
  BlockRecorder(size_t frames, int64_t channels) : samples_(frames * size_t(channels)), channels_(channels) {}

  void onBlock(int64_t n, int64_t c, const float* s) noexcept override {
    if (c != channels_) return;
    const size_t at = frames_.load(std::memory_order_relaxed);
    if (at == 0 && std::all_of(s, s + n * c, [](float x) { return x == 0.0f; })) return;
    const size_t room = samples_.size() / size_t(c) - at;
    const size_t take = std::min(room, size_t(n));
    std::copy_n(s, take * size_t(c), samples_.begin() + long(at * size_t(c)));
    const int64_t allocations = testalloc::allocationsOnThisThread();
    if (at == 0) firstAllocations_ = allocations;
    lastAllocations_.store(allocations, std::memory_order_relaxed);
    frames_.store(at + take, std::memory_order_release);
  }

  size_t frames() const { return frames_.load(std::memory_order_acquire); }
  bool full() const { return frames() * size_t(channels_) == samples_.size(); }
  const std::vector<float>& samples() const { return samples_; }
  // Allocations on the capture thread from the first recorded block to the last.
  int64_t allocationsWhileRecording() const { return lastAllocations_.load() - firstAllocations_; }

 private:
  std::vector<float> samples_;
  const int64_t channels_;
  std::atomic<size_t> frames_{0};
  int64_t firstAllocations_ = 0;
  std::atomic<int64_t> lastAllocations_{0};
};

}  // namespace livetest
