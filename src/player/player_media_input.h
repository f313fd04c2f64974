#pragma once
// Opens a queue file for FFmpeg as the media player does: as a local file
// ("file:" keeps a name such as "http:x" a file name), through the "file"
// protocol alone and with the demuxers of the player's audio and movie files
// alone. Probing alone would hand the file to every demuxer FFmpeg has, and a
// playlist saved under a media name would make FFmpeg follow the addresses in
// it. Any thread but the render thread.
#include <string>

struct AVFormatContext;

// avformat_open_input's result for the file; the caller closes *format.
int openPlayerMediaInput(AVFormatContext** format, const std::string& path);
