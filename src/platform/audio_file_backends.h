#pragma once
// The libraries behind AudioFileReader and AudioFileWriter (audio_file.h);
// private to the audio file layer.
#include "platform/audio_file.h"

#include <memory>
#include <string>

namespace audiofile {

// libsndfile: WAV, RF64, BW64, AIFF, CAF, FLAC, Ogg, MP3.
std::unique_ptr<AudioFileReader> openSndfileReader(const std::string& path, std::string* error);
// FFmpeg: MP4/M4A/MOV/M4V (AAC, ALAC, PCM), ADTS AAC, MP3, and codecs of
// WAV, AIFF and CAF files that libsndfile does not decode.
std::unique_ptr<AudioFileReader> openFfmpegReader(const std::string& path, std::string* error);

std::unique_ptr<AudioFileWriter> createSndfileWriter(const std::string& path, const AudioFileWriteSettings& settings,
                                                     std::string* error);

// Largest channel count either library is asked to handle.
constexpr int kMaxChannels = 1024;

}  // namespace audiofile
