#pragma once
// The upmix as a WAV file: the render's interleaved channels at its rate as
// 16- or 24-bit integer PCM or 32-bit float, written whole beside the target
// before it takes the target's name (RF64 past 4 GiB). Synchronous, for a
// background queue.
#include <span>
#include <string>

// Empty on success, else the localised "up_err_empty" (no samples or no
// channel; nothing is touched) or "up_err_write" (the older file stays).
std::string writeUpmixWAV(std::span<const float> samples, int channels, const std::string& path, int bits,
                          double sampleRate);
