#pragma once
// Queries of the player state shared by the views, and the two values they
// set: the listener's head yaw (read by the mixer's panning) and the transport
// scrub position. Main thread unless stated.
#include "core/keyframe.h"
#include "core/slots.h"

#include <atomic>
#include <functional>
#include <string>

// Listener head rotation about the vertical axis, radians.
// Writer: main thread (setListenerYaw). Reader: mixer panning (render and main thread).
inline std::atomic<float> listenerYaw{0.0f};

// Transport time shown while the floating transport's progress bar is dragged, in
// seconds; negative when no scrub is in progress. Main thread only.
inline std::atomic<double> scrubTime{-1.0};

// Re-sends every stored object position so that gains, delays and panning are
// computed again; answered by the mixer's physics. Main thread.
inline TALVENCommandSlot pushAllObjectPositionsHook;

// Stores a new yaw when it differs from the current one by more than 0.008 rad,
// then re-sends every object position; smaller changes are ignored. Main thread.
void setListenerYaw(float yaw_rad);

// 20·log10(mixerVolume), -120 at or below 0.0001.
float mixerVolumeDB();
bool isEnginePaused();
bool isEngineLoading();
// Seconds left: max(transportDuration − transportTime, 0).
double transportRemaining();
// The time the timeline and the transport show: scrubTime while a scrub runs, else transportTime.
double displayTime();
// Keeps in trackPositions only the entries the predicate accepts.
void filterTrackPositions(const std::function<bool(const std::string& trackId, const TALVENPosition& position)>& keep);
