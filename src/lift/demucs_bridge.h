#pragma once
// The plain entry points of the separation bridge: load a model file into a
// handle, ask its number of sources, separate a stereo mix on several worker
// threads with progress reports, and free the planar stems. Undecorated names
// that other code binds to by name; callable from any thread, one separation
// at a time in the process.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct talven_demucs_model talven_demucs_model;

// message (UTF-8), the user pointer given to the separation, overall fraction 0 … 1.
typedef void (*talven_demucs_progress_fn)(const char* message, void* user, float fraction);

// A loaded model; null when path is null or no kit can read the file (logged).
talven_demucs_model* talven_demucs_load(const char* path);
// Destroys the model; null does nothing.
void talven_demucs_free(talven_demucs_model* handle);
// 4 or 6 for a loaded model; 0 for null.
int32_t talven_demucs_source_count(const talven_demucs_model* handle);

// Separates `frames` interleaved stereo frames. On success returns 1 and
// stores a malloc'd block of S × 2 × frames floats in *outStems (block 2s + c
// holds source s, channel c: 0 left, 1 right), S in *outSourceCount and frames
// in *outFrames. Returns 0, writing nothing, when an argument is null, frames
// is not positive, the model is not loaded, the kit fails, or another
// separation is running. progress (optional) hears "threaded inference (N
// threads)" at 0.02, "[Ti] P%" per worker report with the mean of the
// workers' fractions, and "done" at 1; it must return quickly and must not
// call back into the bridge.
int32_t talven_demucs_separate(talven_demucs_model* handle, const float* mix, int64_t frames, float** outStems,
                               int32_t* outSourceCount, int64_t* outFrames, talven_demucs_progress_fn progress,
                               void* user);

// Releases a block returned through outStems.
void talven_demucs_free_output(float* stems);

#ifdef __cplusplus
}
#endif
