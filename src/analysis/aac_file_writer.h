#pragma once
// Writes AAC in an M4A (MPEG-4 audio) file through FFmpeg: AAC-LC with FFmpeg's
// own encoder, HE-AAC v2 only where the installed FFmpeg has libfdk_aac.
// Fed deinterleaved 32-bit float blocks. One thread at a time.
#include <memory>
#include <string>

class AACFileWriter {
 public:
  // Opens `path` for writing; nothing (with the reason in *error) when the
  // encoder or the file cannot be set up for these settings.
  static std::unique_ptr<AACFileWriter> create(const std::string& path, int sampleRate, int channels,
                                               int bitRate, bool heAACv2, std::string* error = nullptr);
  ~AACFileWriter();
  AACFileWriter(const AACFileWriter&) = delete;
  AACFileWriter& operator=(const AACFileWriter&) = delete;

  // Encodes `frames` frames, one float pointer per channel; false on an encoder or write error.
  bool write(const float* const* channels, int frames);
  // Encodes what is buffered and completes the file; false when that fails.
  bool finish();

 private:
  AACFileWriter();
  struct State;
  std::unique_ptr<State> state_;
};
