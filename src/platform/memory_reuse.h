#pragma once
// How the C allocator treats memory the program gives back: it keeps it for
// the next request instead of returning it to the system at once. Lists the
// editor rebuilds after each edit (a live push of half a million keyframes is
// some 50 MB) then reuse pages that are mapped already, where fresh pages would
// each take a fault that costs more than the work itself on a loaded or
// virtualised machine. The kept memory stays the program's, up to the bound
// below; blocks larger than the mapping threshold still go straight back.
//
// Call once at start-up, before other threads start.
void keepFreedMemoryForReuse();
