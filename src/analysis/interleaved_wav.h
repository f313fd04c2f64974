#pragma once
// Interleaved 32-bit float samples written as a little-endian WAV file: the
// frames go to a hidden file beside the target in blocks of at most 32,768
// frames, and only a complete file takes the target's name, after an older
// file there has gone (to the Trash outside the program's own folders). A
// write that fails leaves the older file whole and no partial file behind.
// Past the 4 GiB a WAV header can state, the file is RF64. Synchronous; any
// thread but the render thread.
#include <cstdint>
#include <span>
#include <string>

#include "platform/audio_file.h"

// The container a file of this many frames needs: wav while its header can
// state the size, rf64 beyond.
AudioContainer interleavedWAVContainer(int64_t frames, int channels, int bits);

// Writes samples.size() / channels whole frames (a trailing partial frame is
// dropped) as integer PCM of `bits` (16 or 24), or 32-bit float for 32. True
// on success; false when the file cannot be made, written or put in place.
bool writeInterleavedWAV(std::span<const float> samples, int channels, const std::string& path, int bits,
                         double sampleRate);
