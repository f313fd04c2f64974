#pragma once
// An MPEG-4 movie written through libavformat under a temporary name beside its
// destination, moved into the destination's place only when complete, with
// its index (moov) in front of the media data for playback while loading. A
// failed or cancelled movie leaves nothing and an older file untouched. One
// job thread.
#include <memory>
#include <string>

extern "C" {
struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;
}

// FFmpeg's text for an error code.
std::string avErrorText(int code);

// The index of the first picture stream of an opened file (cover art left
// out); −1 when it has none.
int firstPictureStream(const AVFormatContext* format);

class TALVENMovieOutput {
 public:
  // The muxer for `destination`; none, with *error, when it cannot be made.
  static std::unique_ptr<TALVENMovieOutput> create(const std::string& destination, std::string* error);
  ~TALVENMovieOutput();
  TALVENMovieOutput(const TALVENMovieOutput&) = delete;
  TALVENMovieOutput& operator=(const TALVENMovieOutput&) = delete;

  AVFormatContext* context() const { return format_; }
  // A stream carrying what the encoder makes (its parameters and time base),
  // with the frame rate and side data of `source` when it re-encodes one.
  AVStream* addStream(const AVCodecContext* encoder, const AVStream* source = nullptr);
  // A stream carrying another file's packets as they are, with its side data
  // (such as the display matrix that turns the picture).
  AVStream* addCopiedStream(const AVStream* source);
  // Opens the temporary file and writes the header; the code of a failure.
  int begin();
  // Writes a packet of the stream, its times in the time base `from`.
  int write(AVPacket* packet, AVStream* stream, int fromNum, int fromDen);
  // Writes the index, closes the file and moves it into place; the code of a failure.
  int finish();

 private:
  TALVENMovieOutput() = default;

  AVFormatContext* format_ = nullptr;
  std::string temporary_, destination_;
  bool open_ = false, done_ = false;
};
