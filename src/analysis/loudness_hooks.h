#pragma once
// Connects the loudness routines to the places that call them without seeing this
// folder: the settings' reset of the live meter and the loudness cache's project
// scan (core slots), the time driver's refresh of liveIntegratedLUFS, and the
// mixer's live-loudness render hook.
#include <cstdint>

// Creates the shared live meter and fills resetLiveLoudnessHook,
// scanProjectLoudness and updateLiveLUFSHook. Main thread, once at start-up,
// before the mixer runs.
void installLoudnessHooks();

// Feeds one block of the mixer's output to the shared live meter: the signature of
// the mixer's loudness render hook. Render thread; installLoudnessHooks() first.
void feedLiveLoudness(const float* const* channels, int channelCount, int frames, double sampleRate) noexcept;
