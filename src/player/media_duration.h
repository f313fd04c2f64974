#pragma once
// The length of a media file (audio or movie) as its container states it,
// read through FFmpeg without decoding. Blocking: background threads only.
#include <string>

// Seconds; 0 when the file does not open or states no length.
double mediaDurationSeconds(const std::string& path);
