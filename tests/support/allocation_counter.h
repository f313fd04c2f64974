#pragma once
// Watches the heap and the locks from tests: how often the current thread, or
// any thread, allocates (to show that a real-time routine and its helpers
// allocate nothing), the largest single request from any thread (to show that a
// crafted size read from a file never reaches an allocation), and what threads
// the test marks as watched allocate and lock (a thread of a library's own, such
// as JACK's process thread, marked where it starts). The test executables'
// operator new and pthread_mutex_*lock are replaced for this; sanitizer
// runtimes own both themselves, so there nothing is watched.
#include <cstddef>
#include <cstdint>

namespace testalloc {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool available = false;
#else
inline constexpr bool available = true;
#endif

// Allocations made so far by the calling thread; compare two readings.
int64_t allocationsOnThisThread() noexcept;
// Allocations made so far by every thread of the process (helper threads of a
// real-time routine included); compare two readings taken while nothing else runs.
int64_t allocationsOnAllThreads() noexcept;

// Forgets the largest request seen, then records from every thread.
void startRecording() noexcept;
size_t largestRequest() noexcept;

// Marks the calling thread as watched for the rest of its life.
void watchThisThread() noexcept;
// Allocations (operator new) and mutex acquisitions (pthread_mutex_lock,
// _trylock, _timedlock, _clocklock: std::mutex and every C library that locks
// through pthreads) made so far by watched threads; compare two readings.
int64_t allocationsOnWatchedThreads() noexcept;
int64_t lockAcquisitionsOnWatchedThreads() noexcept;

}  // namespace testalloc
