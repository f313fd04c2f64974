#pragma once
// How the program's large buffers meet the kernel's pages. Fresh pages each take
// a fault that costs more than the work itself on a loaded or virtualised
// machine, so freed memory is kept for reuse and whole-file buffers ask for huge
// pages.
#include <cstddef>
#include <vector>

// The C allocator keeps memory the program gives back for the next request
// instead of returning it to the system at once. Lists the editor rebuilds after
// each edit (a live push of half a million keyframes is some 50 MB) then reuse
// pages that are mapped already. The kept memory stays the program's, up to the
// bound below; blocks larger than the mapping threshold still go straight back.
//
// Call once at start-up, before other threads start.
void keepFreedMemoryForReuse();

// Asks the kernel to back a large buffer with huge pages before it is first
// touched: filling a buffer of a minute of audio page by page costs more than
// reading the file into it. Only whole huge pages inside the buffer are named.
// Any thread.
void adviseHugePages(void* data, size_t bytes);

// n zeroed floats, on huge pages where the buffer is large enough for them.
std::vector<float> largeFloatBuffer(size_t n);
