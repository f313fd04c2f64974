#pragma once
// Program-wide values the speaker rig publishes beside those the core holds
// (TALVEN_RIG_SPEAKERS, rigOutputMode, dimLevelDB, rigCutX/Y/Z).
#include <atomic>

// Panning focus exponent of the active rig. Writer: SpeakerRig::apply (main).
// Readers: the engine and the spatial loudness scan (main, when a scan starts).
inline std::atomic<float> rigFocus{2.0f};
