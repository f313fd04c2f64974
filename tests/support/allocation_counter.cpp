#include "support/allocation_counter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>

namespace {
thread_local int64_t threadAllocations = 0;
thread_local bool threadWatched = false;
std::atomic<int64_t> allAllocations{0};
std::atomic<int64_t> watchedAllocations{0};
std::atomic<int64_t> watchedLocks{0};
std::atomic<size_t> largest{0};
}  // namespace

namespace testalloc {
int64_t allocationsOnThisThread() noexcept { return threadAllocations; }
int64_t allocationsOnAllThreads() noexcept { return allAllocations.load(std::memory_order_acquire); }
void startRecording() noexcept { largest.store(0, std::memory_order_relaxed); }
size_t largestRequest() noexcept { return largest.load(std::memory_order_relaxed); }
void watchThisThread() noexcept { threadWatched = true; }
int64_t allocationsOnWatchedThreads() noexcept { return watchedAllocations.load(std::memory_order_acquire); }
int64_t lockAcquisitionsOnWatchedThreads() noexcept { return watchedLocks.load(std::memory_order_acquire); }
}  // namespace testalloc

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {
void* allocate(size_t size) {
  ++threadAllocations;
  allAllocations.fetch_add(1, std::memory_order_acq_rel);
  if (threadWatched) watchedAllocations.fetch_add(1, std::memory_order_acq_rel);
  size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// The C library's own function behind one we replace, found once. dlsym takes
// the loader's lock through the C library's internal entry, never through these.
template <class Function>
Function next(std::atomic<Function>& cached, const char* name) noexcept {
  Function f = cached.load(std::memory_order_acquire);
  if (!f) {
    f = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    cached.store(f, std::memory_order_release);
  }
  return f;
}

void countLock() noexcept {
  if (threadWatched) watchedLocks.fetch_add(1, std::memory_order_acq_rel);
}

using Lock = int (*)(pthread_mutex_t*);
using TimedLock = int (*)(pthread_mutex_t*, const timespec*);
using ClockLock = int (*)(pthread_mutex_t*, clockid_t, const timespec*);
std::atomic<Lock> nextLock{nullptr}, nextTryLock{nullptr};
std::atomic<TimedLock> nextTimedLock{nullptr};
std::atomic<ClockLock> nextClockLock{nullptr};
}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* mutex) {
  countLock();
  return next(nextLock, "pthread_mutex_lock")(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
  countLock();
  return next(nextTryLock, "pthread_mutex_trylock")(mutex);
}
int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* until) {
  countLock();
  return next(nextTimedLock, "pthread_mutex_timedlock")(mutex, until);
}
int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* until) {
  countLock();
  return next(nextClockLock, "pthread_mutex_clocklock")(mutex, clock, until);
}
}
#endif
