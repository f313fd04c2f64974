#pragma once
// How many frames a WAVE file's header promises, for readers that must tell a
// file cut short behind its header from one that simply ends: the decoder
// reads only the frames that are there, so such a file would otherwise end
// early in silence. Plain file code; any thread except the render thread.
#include <cstdint>
#include <optional>
#include <string>

// The frames of the data chunk (or its ds64 size) over the fmt chunk's block
// align; none for files that are no WAVE file or lack either chunk.
std::optional<int64_t> statedWaveFrames(const std::string& path);
