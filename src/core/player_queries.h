#pragma once
// Listener head yaw and the transport scrub position: process-wide values that
// the views set on the main thread and the mixer's panning reads.
#include "core/slots.h"

#include <atomic>

// Listener head rotation about the vertical axis, radians.
// Writer: main thread (setListenerYaw). Reader: mixer panning (render and main thread).
inline std::atomic<float> listenerYaw{0.0f};

// Transport time shown while the floating transport's progress bar is dragged, in
// seconds; negative when no scrub is in progress. Main thread only.
inline std::atomic<double> scrubTime{-1.0};

// Re-sends every stored object position so that gains, delays and panning are
// computed again; filled by the mixer's physics. Main thread.
inline TALVENCommandSlot pushAllObjectPositionsHook;

// Stores a new yaw when it differs from the current one by more than 0.008 rad,
// then re-sends every object position; smaller changes are ignored. Main thread.
void setListenerYaw(float yaw_rad);
