#pragma once
// Counts heap allocations made by the current thread, so a test can show that a
// real-time routine allocates nothing.
#include <cstdint>

namespace testalloc {
int64_t allocationsOnThisThread();
}
