#pragma once
// libx264 through libavcodec for the movies we write: opened for a picture
// size, pixel format and time base, it turns frames into packets for an
// MPEG-4 file. One job thread.
#include <functional>
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
struct AVCodecContext;
struct AVFrame;
struct AVOutputFormat;
struct AVPacket;
}

class TALVENH264Encoder {
 public:
  TALVENH264Encoder() = default;
  ~TALVENH264Encoder();
  TALVENH264Encoder(const TALVENH264Encoder&) = delete;
  TALVENH264Encoder& operator=(const TALVENH264Encoder&) = delete;

  // Opens the encoder for frames of this size and format, stamped in
  // `timeBase`, `frameRate` a second, for a file of `format`; `adjust` sets
  // further options before it opens. False when libx264 is missing or refuses.
  bool open(int width, int height, AVPixelFormat pixels, AVRational timeBase, AVRational frameRate,
            const AVOutputFormat* format, const std::function<void(AVCodecContext*)>& adjust = {});
  AVCodecContext* codec() const { return codec_; }
  // Sends a frame (the end with null) and hands every packet it gives to
  // `write`, its times in the encoder's time base; the code of a failure.
  int encode(AVFrame* frame, const std::function<int(AVPacket*)>& write);

 private:
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
};
