#include "mixer/share_runner.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace {

// A spinning owner gives its core to the others now and then, in case the
// helper it waits for was preempted on this very core.
constexpr int spinsBeforeYield = 256;

// The index part of the claims while a run is being set up: above any count.
constexpr uint64_t closedClaims = 0xffff'ffffu;

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

struct TALVENShareRunner::Helper {
  TALVENShareRunner* runner = nullptr;
  int index = 0;
  std::string name;
  pthread_t thread{};
  bool started = false;
};

TALVENShareRunner::TALVENShareRunner(int helpers, const std::string& namePrefix, Hooks hooks, size_t stackBytes)
    : hooks_(hooks) {
  for (int i = 0; i < helpers; ++i) {
    auto helper = std::make_unique<Helper>();
    helper->runner = this;
    helper->index = i;
    helper->name = (namePrefix + std::to_string(i)).substr(0, 15);
    helpers_.push_back(std::move(helper));
  }
  for (auto& helper : helpers_) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackBytes > 0) pthread_attr_setstacksize(&attributes, stackBytes);
    helper->started = pthread_create(&helper->thread, &attributes, &TALVENShareRunner::helperMain, helper.get()) == 0;
    pthread_attr_destroy(&attributes);
    started_ += helper->started ? 1 : 0;
  }
}

TALVENShareRunner::~TALVENShareRunner() {
  quit_.store(true, std::memory_order_relaxed);
  run_.fetch_add(1, std::memory_order_release);
  run_.notify_all();
  for (auto& helper : helpers_)
    if (helper->started) pthread_join(helper->thread, nullptr);
}

void* TALVENShareRunner::helperMain(void* argument) {
  auto* helper = static_cast<Helper*>(argument);
  pthread_setname_np(pthread_self(), helper->name.c_str());
  helper->runner->helperLoop(helper->index);
  return nullptr;
}

void TALVENShareRunner::helperLoop(int helper) noexcept {
  if (hooks_.onStart) hooks_.onStart(hooks_.context, helper);
  uint32_t seen = 0;
  for (;;) {
    run_.wait(seen, std::memory_order_acquire);
    seen = run_.load(std::memory_order_acquire);
    if (quit_.load(std::memory_order_relaxed)) break;
    if (hooks_.onWake) hooks_.onWake(hooks_.context, helper);
    claimAll(seen);
  }
  if (hooks_.onStop) hooks_.onStop(hooks_.context, helper);
}

size_t TALVENShareRunner::claimAll(uint32_t run) noexcept {
  size_t ran = 0;
  for (;;) {
    uint64_t claim = claims_.load(std::memory_order_acquire);
    if (static_cast<uint32_t>(claim >> 32) != run) return ran;
    const size_t index = claim & 0xffff'ffffu;
    // Acquire: a count of the next run comes with its closed claims (see run).
    if (index >= count_.load(std::memory_order_acquire)) return ran;
    // Only a claim of the current run succeeds; from here the run cannot end
    // before this index is done, so its fields stay as the owner set them.
    if (!claims_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel)) continue;
    const size_t count = count_.load(std::memory_order_relaxed);
    task_.load(std::memory_order_relaxed)(context_.load(std::memory_order_relaxed), index);
    ++ran;
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) done_.notify_all();
  }
}

size_t TALVENShareRunner::run(size_t count, Task task, void* context, Wait wait) noexcept {
  if (count == 0) return 0;
  const uint32_t run = run_.load(std::memory_order_relaxed) + 1;
  // The claims close before the fields change: a helper still looking at the
  // last run's claims could otherwise take one of its spent indices as soon as
  // it sees the larger count of this run, and run it with this run's task.
  claims_.store((uint64_t{run} << 32) | closedClaims, std::memory_order_relaxed);
  task_.store(task, std::memory_order_relaxed);
  context_.store(context, std::memory_order_relaxed);
  done_.store(0, std::memory_order_relaxed);
  count_.store(count, std::memory_order_release);
  claims_.store(uint64_t{run} << 32, std::memory_order_release);
  run_.store(run, std::memory_order_release);
  if (started_ > 0) run_.notify_all();
  const size_t ran = claimAll(run);
  // Every index is claimed now; the ones still counting down run on helpers.
  if (wait == Wait::spin) {
    for (int spins = 1; done_.load(std::memory_order_acquire) < count; ++spins) {
      cpuRelax();
      if (spins % spinsBeforeYield == 0) sched_yield();
    }
  } else {
    for (size_t d = done_.load(std::memory_order_acquire); d < count; d = done_.load(std::memory_order_acquire))
      done_.wait(d, std::memory_order_acquire);
  }
  return ran;
}
