#pragma once
// A neutral scene written as an immersive audio bitstream (SMPTE ST 2098-2):
// uncompressed 24-bit PCM at 48 kHz, one frame per picture frame. Bed channels
// whose label (in any spelling canonicalSpeakerLabel knows) the bitstream has
// a channel for form one bed definition; every other channel is an object
// with a position and gain per pan sub-block, objects placed with the
// project's room spanning the bitstream's cube, other bed channels at their
// speakers. Gains travel as metadata, never applied to the samples. Runs on
// the calling job's thread, stops after a frame when jobCancelRequested is set.
#include "core/neutral_scene.h"
#include "formats/render/downfold.h"

#include <string>

// The most channels a bitstream of this writer carries.
inline constexpr int kIABMaxChannels = 128;

// Writes the scene to `destination` at `fps` (24, 25, 30, 48, 50 or 60). True
// when the whole file was written; false after a log line ("IAB: …"), or
// silently when cancelled. On false nothing is left at the destination and an
// older file there is untouched.
bool writeIAB(const TALVENNeutralScene& scene, const std::string& destination, int fps,
              const TALVENProgress& progress = {});

// How many objects a scene may keep when its surplus objects are folded into a
// 12-channel (7.1.4) bed for a bitstream: 128 less the scene's bed channels and
// that bed's; never below 0.
int iabObjectBudget(const TALVENNeutralScene& scene);
