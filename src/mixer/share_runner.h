#pragma once
// Helper threads that share the indices of one run with the thread that starts
// it. The starting thread claims indices too, from the first on, and takes every
// index no helper has claimed yet; afterwards it waits only for the indices a
// helper has already claimed, which are running. So a run never waits for a
// helper to be woken: a helper that wakes late finds nothing left and sleeps
// again. Each claim carries the run's number, so a late helper can never take
// part in a run that has ended.
//
// Threads: run() on one thread at a time (the owner); each helper on its own.
// After construction nothing here allocates or locks a mutex.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TALVENShareRunner {
 public:
  using Task = void (*)(void* context, size_t index) noexcept;
  // How the owner waits for the indices helpers are still working on: spinning
  // (the render thread, which never sleeps on another thread) or sleeping.
  enum class Wait { spin, sleep };
  // Called on each helper's own thread with its number: once when it starts,
  // every time it wakes for a run (before it claims anything), and once when
  // it stops.
  struct Hooks {
    void (*onStart)(void* context, int helper) noexcept = nullptr;
    void (*onWake)(void* context, int helper) noexcept = nullptr;
    void (*onStop)(void* context, int helper) noexcept = nullptr;
    void* context = nullptr;
  };

  // Starts `helpers` threads named namePrefix + their number (cut to the 15
  // characters Linux keeps), with the given stack size (0: the default).
  TALVENShareRunner(int helpers, const std::string& namePrefix, Hooks hooks, size_t stackBytes = 0);
  // Stops and joins the helpers.
  ~TALVENShareRunner();
  TALVENShareRunner(const TALVENShareRunner&) = delete;
  TALVENShareRunner& operator=(const TALVENShareRunner&) = delete;

  // Runs task(context, i) for every i < count, on this thread and the helpers,
  // and returns when all have run: how many of them ran on this thread.
  size_t run(size_t count, Task task, void* context, Wait wait) noexcept;

  // Helpers whose thread started (a thread the system refused is never waited for).
  int helperCount() const { return started_; }

 private:
  struct Helper;
  static void* helperMain(void* argument);
  void helperLoop(int helper) noexcept;
  // Claims and runs indices of the run until none is left; how many it ran.
  size_t claimAll(uint32_t run) noexcept;

  Hooks hooks_;
  std::vector<std::unique_ptr<Helper>> helpers_;
  int started_ = 0;                          // helpers whose thread runs
  std::atomic<uint32_t> run_{0};             // owner writes, helpers wait on it
  std::atomic<uint64_t> claims_{0};          // (run << 32) | next index
  std::atomic<size_t> count_{0};             // owner writes before a run, claimers read
  std::atomic<size_t> done_{0};              // claimers count finished indices
  std::atomic<Task> task_{nullptr};
  std::atomic<void*> context_{nullptr};
  std::atomic<bool> quit_{false};
};
