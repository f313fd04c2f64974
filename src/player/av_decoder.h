#pragma once
// The sound of one media file for the media player: the first audio stream
// decoded through FFmpeg and converted by libswresample to interleaved float
// stereo at the output's rate (mono to both sides, more channels folded by
// the converter's default matrix). A file without an audio stream gives
// silence for the length its container states, so its picture still has a
// clock. One decoder belongs to one thread; nothing here touches Qt.
#include <cstdint>
#include <memory>
#include <string>

class AVDecoder {
 public:
  // Opens the file; nothing when it cannot be read or has neither sound nor a length.
  static std::unique_ptr<AVDecoder> open(const std::string& path, int outputRate);
  ~AVDecoder();
  AVDecoder(const AVDecoder&) = delete;
  AVDecoder& operator=(const AVDecoder&) = delete;

  // Channels of the first audio stream; 0 without one.
  int channels() const { return channels_; }
  // Seconds as the container states them; 0 when it states none.
  double duration() const { return duration_s_; }

  // Positions the sound so that the next frame read is the one at the time
  // (seconds, at the output rate, rounded down). False when the file cannot
  // be positioned.
  bool seek(double time_s);
  // Reads up to maxFrames interleaved stereo frames; 0 at the end.
  int64_t read(float* interleaved, int64_t maxFrames);

 private:
  struct State;
  explicit AVDecoder(std::unique_ptr<State> state);
  bool decodeMore();

  std::unique_ptr<State> state_;
  int channels_ = 0;
  double duration_s_ = 0.0;
};
