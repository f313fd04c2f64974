#pragma once
// Records the largest single heap request, so a test can show that a crafted
// size from a file never reaches an allocation. The executable's operator new
// is replaced once; sanitizer builds keep their own and report nothing.
#include <cstddef>

namespace testalloc {

// Starts recording (and forgets the previous maximum).
void startRecording() noexcept;
// The largest request since startRecording, from any thread.
size_t largestRequest() noexcept;
// Whether requests are recorded in this build.
bool recording() noexcept;

}  // namespace testalloc
