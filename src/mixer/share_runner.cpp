#include "mixer/share_runner.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <ctime>
#include <cstring>

namespace {

// The index part of the claims while a run is being set up: above any count.
constexpr uint64_t closedClaims = 0xffff'ffffu;

// An index's state in a run that may be taken over: the run's number and one of these.
constexpr uint64_t stateOpen = 0;
constexpr uint64_t stateDone = 1;
constexpr uint64_t stateAbandoned = 2;
constexpr uint64_t stateWord(uint32_t run, uint64_t state) { return (uint64_t{run} << 2) | state; }

// Helpers between steady runs: they wake this long before the next run is
// due and watch for it; from as long after it was due they look this often,
// and they sleep until woken after this many intervals (and at least this
// long) without one. The watching costs a worker about a tenth of a core at
// 128-frame periods.
constexpr int64_t leadNs = 150'000;
constexpr int64_t lookIntervalNs = 50'000;
constexpr int64_t idleRunsBeforeSleep = 8;
constexpr int64_t minimumIdleNs = 50'000'000;

inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

int64_t steadyNs() noexcept {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleepUntil(int64_t ns) noexcept {
  if (ns <= steadyNs()) return;
  timespec t{};
  t.tv_sec = ns / 1'000'000'000;
  t.tv_nsec = ns % 1'000'000'000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

}  // namespace

struct TALVENShareRunner::Helper {
  TALVENShareRunner* runner = nullptr;
  int index = 0;
  std::string name;
  pthread_t thread{};
  bool started = false;
};

TALVENShareRunner::TALVENShareRunner(int helpers, const std::string& namePrefix, Hooks hooks, size_t stackBytes,
                                     Lanes lanes)
    : hooks_(hooks), maxIndices_(lanes.maxIndices), argsBytes_(lanes.argsBytes) {
  if (maxIndices_ > 0) {
    laneCount_ = maxIndices_ + 2 * size_t(std::max(helpers, 0));
    state_ = std::make_unique<std::atomic<uint64_t>[]>(maxIndices_);
    laneOf_ = std::make_unique<std::atomic<int>[]>(maxIndices_);
    resultLane_ = std::make_unique<int[]>(maxIndices_);
    laneHeld_ = std::make_unique<std::atomic<bool>[]>(laneCount_);
    laneArgs_ = std::make_unique<std::byte[]>(laneCount_ * std::max<size_t>(argsBytes_, 1));
    laneBusy_ = std::make_unique<bool[]>(laneCount_);
    held_ = std::make_unique<int[]>(laneCount_);
  }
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
  run_.fetch_add(1, std::memory_order_seq_cst);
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
    uint32_t next = lookForRun(seen);
    if (next == seen) {
      // Seq_cst with the owner's publish: either it sees this sleeper and
      // wakes it, or this wait sees its run.
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      run_.wait(seen, std::memory_order_seq_cst);
      sleepers_.fetch_sub(1, std::memory_order_relaxed);
      next = run_.load(std::memory_order_acquire);
    }
    if (quit_.load(std::memory_order_relaxed)) break;
    seen = next;
    if (hooks_.onWake) hooks_.onWake(hooks_.context, helper);
    claimAll(seen, helper);
  }
  if (hooks_.onStop) hooks_.onStop(hooks_.context, helper);
}

uint32_t TALVENShareRunner::lookForRun(uint32_t seen) noexcept {
  const int64_t pace = intervalNs_.load(std::memory_order_relaxed);
  if (pace <= 0) return seen;
  // Due one interval after the last run opened (runs that come faster, from a
  // render no device paces, are simply found open).
  const int64_t due = openedAt_.load(std::memory_order_relaxed) + pace;
  const int64_t idleAt = due + std::max(idleRunsBeforeSleep * pace, minimumIdleNs);
  if (run_.load(std::memory_order_acquire) == seen) sleepUntil(due - leadNs);
  // Close to the time: watching without sleeping, so that the run is joined
  // as it opens; once it is late, now and then.
  for (int looks = 1;; ++looks) {
    const uint32_t now = run_.load(std::memory_order_acquire);
    if (now != seen || quit_.load(std::memory_order_relaxed)) return now;
    if (looks % 64 != 0) {
      cpuRelax();
      continue;
    }
    const int64_t t = steadyNs();
    if (t > idleAt) return seen;
    if (t > due + leadNs) sleepUntil(t + lookIntervalNs);
  }
}

void TALVENShareRunner::publish(uint32_t run) noexcept {
  if (intervalNs_.load(std::memory_order_relaxed) > 0) openedAt_.store(steadyNs(), std::memory_order_relaxed);
  run_.store(run, std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) > 0) run_.notify_all();
}

size_t TALVENShareRunner::claimAll(uint32_t run, int helper) noexcept {
  size_t ran = 0;
  for (;;) {
    uint64_t claim = claims_.load(std::memory_order_acquire);
    if (static_cast<uint32_t>(claim >> 32) != run) return ran;
    const size_t index = claim & 0xffff'ffffu;
    // Acquire: a count of the next run comes with its closed claims (see open).
    const size_t count = count_.load(std::memory_order_acquire);
    if (index >= count) return ran;
    // Everything the index needs is read before the claim: a run that may be
    // taken over can end, and its fields change, while a helper still works on
    // it. A claim that succeeds proves these reads saw this run's values (the
    // owner closes the claims with an exchange before it writes the next run's).
    const Mode mode = mode_.load(std::memory_order_relaxed);
    void* const context = context_.load(std::memory_order_relaxed);
    const Task task = task_.load(std::memory_order_relaxed);
    const LaneTask laneTask = laneTask_.load(std::memory_order_relaxed);
    const bool lanes = mode == Mode::takeOver && index < maxIndices_;
    const int lane = lanes ? laneOf_[index].load(std::memory_order_relaxed) : -1;
    if (!claims_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel)) continue;
    ++ran;
    if (!lanes) {
      task(context, index);
      if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) done_.notify_all();
      continue;
    }
    if (helper < 0) {
      // The owner's own index: nobody else can finish or take it.
      laneTask(context, argsOf(lane), index, lane, helper);
      state_[index].store(stateWord(run, stateDone), std::memory_order_relaxed);
      continue;
    }
    // The lane holds this run's arguments until the lane is given back.
    laneTask(context, argsOf(lane), index, lane, helper);
    uint64_t open = stateWord(run, stateOpen);
    if (!state_[index].compare_exchange_strong(open, stateWord(run, stateDone), std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
      // The owner took the index over (and marked the lane held before it
      // did): the result is dropped and the lane goes back.
      laneHeld_[size_t(lane)].store(false, std::memory_order_release);
      late_.fetch_sub(1, std::memory_order_release);
    }
  }
}

void TALVENShareRunner::open(uint32_t run, size_t count) noexcept {
  done_.store(0, std::memory_order_relaxed);
  count_.store(count, std::memory_order_release);
  claims_.store(uint64_t{run} << 32, std::memory_order_release);
  publish(run);
}

size_t TALVENShareRunner::run(size_t count, Task task, void* context) noexcept {
  if (count == 0) return 0;
  const uint32_t run = run_.load(std::memory_order_relaxed) + 1;
  // The claims close before the fields change: a helper still looking at the
  // last run's claims could otherwise take one of its spent indices as soon as
  // it sees the larger count of this run, and run it with this run's task.
  claims_.exchange((uint64_t{run} << 32) | closedClaims, std::memory_order_acq_rel);
  mode_.store(Mode::wait, std::memory_order_relaxed);
  task_.store(task, std::memory_order_relaxed);
  context_.store(context, std::memory_order_relaxed);
  open(run, count);
  const size_t ran = claimAll(run, -1);
  // Every index is claimed now; the ones still counting down run on helpers.
  for (size_t d = done_.load(std::memory_order_acquire); d < count; d = done_.load(std::memory_order_acquire))
    done_.wait(d, std::memory_order_acquire);
  return ran;
}

void TALVENShareRunner::reclaimLanes() noexcept {
  size_t kept = 0;
  for (size_t h = 0; h < heldCount_; ++h) {
    const int lane = held_[h];
    // Acquire: the late helper's last writes into the lane are over.
    if (laneHeld_[size_t(lane)].load(std::memory_order_acquire))
      held_[kept++] = lane;
    else
      laneBusy_[size_t(lane)] = false;
  }
  heldCount_ = kept;
}

int TALVENShareRunner::takeLane() noexcept {
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t lane = 0; lane < laneCount_; ++lane)
      if (!laneBusy_[lane]) {
        laneBusy_[lane] = true;
        return int(lane);
      }
    // A helper may have given a lane back since the run started.
    reclaimLanes();
  }
  return -1;
}

void TALVENShareRunner::takeOver(size_t index, uint32_t run, LaneTask task, void* context,
                                 const void* args) noexcept {
  const int lane = resultLane_[index];
  uint64_t open = stateWord(run, stateOpen);
  const int fresh = takeLane();
  if (fresh < 0) {
    // More late helpers than lanes cannot happen (see laneCount); should it
    // anyway, the owner waits for this one rather than share its lane.
    while (state_[index].load(std::memory_order_acquire) != stateWord(run, stateDone)) cpuRelax();
    return;
  }
  // Held before abandoned: the helper that sees the abandonment gives the lane back after these stores.
  laneHeld_[size_t(lane)].store(true, std::memory_order_relaxed);
  late_.fetch_add(1, std::memory_order_relaxed);
  if (!state_[index].compare_exchange_strong(open, stateWord(run, stateAbandoned), std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
    // Done just now: the helper's result stands.
    laneHeld_[size_t(lane)].store(false, std::memory_order_relaxed);
    late_.fetch_sub(1, std::memory_order_relaxed);
    laneBusy_[size_t(fresh)] = false;
    return;
  }
  held_[heldCount_++] = lane;
  ++takenOver_;
  std::memcpy(argsOf(fresh), args, argsBytes_);
  task(context, argsOf(fresh), index, fresh, -1);
  resultLane_[index] = fresh;
}

size_t TALVENShareRunner::runTakingOver(size_t count, LaneTask task, void* context, const void* args) noexcept {
  count = std::min(count, maxIndices_);
  if (count == 0) return 0;
  const uint32_t run = run_.load(std::memory_order_relaxed) + 1;
  // Acquire through the exchange: whatever a late helper read before its last
  // successful claim is read before the fields below change.
  claims_.exchange((uint64_t{run} << 32) | closedClaims, std::memory_order_acq_rel);
  std::fill(laneBusy_.get(), laneBusy_.get() + laneCount_, false);
  reclaimLanes();
  for (size_t h = 0; h < heldCount_; ++h) laneBusy_[size_t(held_[h])] = true;
  for (size_t i = 0; i < count; ++i) {
    const int lane = takeLane();
    assert(lane >= 0 && "a run always finds its lanes (see laneCount)");
    std::memcpy(argsOf(lane), args, argsBytes_);
    resultLane_[i] = lane;
    laneOf_[i].store(lane, std::memory_order_relaxed);
    // Release: a helper that sees this word (even failing to finish an index of
    // an older run) sees the lanes marked held before it.
    state_[i].store(stateWord(run, stateOpen), std::memory_order_release);
  }
  mode_.store(Mode::takeOver, std::memory_order_relaxed);
  laneTask_.store(task, std::memory_order_relaxed);
  context_.store(context, std::memory_order_relaxed);
  open(run, count);
  size_t ran = claimAll(run, -1);
  // Every index is claimed now. Those a helper has not finished run here
  // again, the last claimed first: the earlier ones are further along and may
  // finish meanwhile.
  for (size_t i = count; i-- > 0;) {
    if (state_[i].load(std::memory_order_acquire) == stateWord(run, stateDone)) continue;
    const int64_t before = takenOver_;
    takeOver(i, run, task, context, args);
    ran += takenOver_ > before ? 1 : 0;
  }
  return ran;
}

bool TALVENShareRunner::heldRunMatches(bool (*test)(const void* args, const void* probe) noexcept,
                                       const void* probe) noexcept {
  reclaimLanes();
  for (size_t h = 0; h < heldCount_; ++h)
    if (test(argsOf(held_[h]), probe)) return true;
  return false;
}
