#pragma once
// The audio of a movie (MP4, MOV, M4V) through FFmpeg: the channel count of its
// first audio stream, and that stream copied into a 32-bit float WAV. Any thread
// but the render thread; nothing here waits for another thread.
#include <string>

// Channels of the first audio stream; 0 when there is none or the file does
// not open as a movie.
int videoAudioChannelCount(const std::string& movie);

// Writes the first audio stream as a 32-bit float WAV (RF64 when it is larger
// than a WAV can state) at the stream's own rate and channel count: nothing is
// resampled, mixed or reordered, and the file has the stream's stated length.
// A packet that does not decode becomes silence of its duration (one warning
// per file), so the sound keeps its place against the picture. False, with no
// output left, when the movie has no audio (logged), cannot be read to its end,
// or the decoder or the writer fails.
bool extractVideoAudio(const std::string& movie, const std::string& output);
