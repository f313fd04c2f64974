#pragma once
// The active speaker rig as playback sees it: its speakers and cut zones as the
// speaker rig last published them, the speaker mutes, and the output mute and dim.
// The engine's speaker matrix and the voice mixer's output stage apply them.
#include "core/package_types.h"
#include "core/slots.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Speakers of the active rig (1-based output channels). Writers: the speaker rig
// and the live lift. Readers: engine, mixer, scans. Main thread only; work on other
// threads takes a copy first.
inline std::vector<TALVENRigSpeaker> TALVEN_RIG_SPEAKERS;

// Panning focus exponent of the active rig. Writer: the speaker rig (main).
// Readers: the engine and the spatial loudness scan (main, when a scan starts).
inline std::atomic<float> rigFocus{2.0f};

// Cut-zone sizes along x, y and z in scene units, 0 = no cut.
// Writer: the speaker rig (main). Reader: mixer panning.
inline std::atomic<float> rigCutX{0.0f}, rigCutY{0.0f}, rigCutZ{0.0f};

// The most output channels a speaker rig addresses (channels 1 … 64).
inline constexpr int64_t rigMaxChannels = 64;

// Muted output channels as a bit mask: bit c − 1 set = channel c (1 … 64) muted.
// Writer: main thread (the operations below). Reader: render thread.
inline std::atomic<uint64_t> mutedSpeakers{0};

// Every matrix output silent / every unmuted output attenuated to dimLevelDB
// (the mixer's render applies its own fixed dim).
// Writer: main thread (toggles below). Readers: render thread, engine.
inline std::atomic<bool> outputMuted{false};
inline std::atomic<bool> outputDimmed{false};
// Writer: main thread (setDimLevelDB). Reader: engine (main).
inline std::atomic<float> dimLevelDB{-10.0f};

// Rewrites the engine's matrix output gains from the values above; filled by the
// playback engine. Called at the end of every operation below. Main thread.
inline TALVENCommandSlot applySpeakerMatrixHook;

// Whether channel c is muted; false for channels outside 1 … 64. Any thread.
inline bool isSpeakerMuted(int64_t channel) noexcept {
  return channel >= 1 && channel <= rigMaxChannels &&
         ((mutedSpeakers.load(std::memory_order_relaxed) >> (channel - 1)) & 1u);
}

// Operations of the rig tools' main mixer and transport; main thread.
// Flips the channel's mute and answers whether it is muted now. Channels no speaker
// has can be muted too and take effect once such a speaker exists; channels outside
// 1 … 64 cannot be muted (answer false).
bool talvenToggleSpeakerMute(int64_t channel);
// Mutes the channels of every speaker of TALVEN_RIG_SPEAKERS (and nothing else).
void talvenMuteAllSpeakers();
void talvenUnmuteAllSpeakers();
// Flip the switch and answer its new value.
bool toggleOutputMute();
bool toggleOutputDim();
// Stores the dim level; re-applies the matrix while the dim is on.
void setDimLevelDB(float level_db);
