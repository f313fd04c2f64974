#pragma once
// Counts heap allocations made by the calling thread, so a test can show that a
// render path allocates nothing. The executable's operator new is replaced once.
#include <cstddef>

namespace testalloc {

// Allocations by this thread since it started.
size_t count() noexcept;

}  // namespace testalloc
