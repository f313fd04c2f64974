#pragma once
// Watches the heap from tests: how often the current thread, or any thread,
// allocates (to show that a real-time routine and its helpers allocate nothing) and the largest single request
// from any thread (to show that a crafted size read from a file never reaches
// an allocation). The test executables' operator new is replaced for this;
// sanitizer runtimes own operator new themselves, so there nothing is watched.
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

}  // namespace testalloc
