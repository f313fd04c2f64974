#pragma once
// Offline rendering of the mixer into memory or a 16-channel 32-bit float WAV,
// block by block through the same entry point the output device calls. Used
// by tests, benchmarks and anything that needs the mix without a device.
// The calling thread plays both roles: main-thread work between blocks (the
// beforeBlock callback) and the render thread's blocks.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TALVENVoiceMixer;

// One plane of frames per output channel.
using RenderPlanes = std::vector<std::vector<float>>;

// Renders `frames` frames in blocks of `blockFrames` (the last block may be
// shorter) into `channelCount` planes. beforeBlock, when given, runs before
// each block with the index of the block's first frame.
RenderPlanes renderOffline(TALVENVoiceMixer& mixer, int64_t frames, int blockFrames,
                           int channelCount = 16,
                           const std::function<void(int64_t firstFrame)>& beforeBlock = {});

// Writes the planes as one interleaved 48 kHz 32-bit float WAV. Returns the
// empty text on success, else what went wrong.
std::string writeFloatWav(const std::string& path, const RenderPlanes& planes);
