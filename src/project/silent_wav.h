#pragma once
// Silent 24-bit PCM WAV files: the audio of elements that exist only to carry
// metadata (a path's moving object, the bed under it). Any thread but the
// render thread.
#include <cstdint>
#include <string>
#include <vector>

// Writes trunc(seconds · sampleRate_hz) frames of silence. One, two, six and
// eight channels carry the mono, stereo, 5.1 and 7.1 (with centre pair) speaker
// layouts; other counts none. False for no channels or no length, and when the
// file cannot be written (logged "Stille-WAV: " + the reason); a length under
// one frame gives an empty file and true.
bool writeSilentWAV(const std::string& file, int channels, double seconds, double sampleRate_hz);

// The frame counts of the writes that make up `frames` frames of silence: full
// blocks of 32,768, then the rest.
std::vector<int64_t> silentWAVBlocks(int64_t frames);
