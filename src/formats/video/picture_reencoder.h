#pragma once
// A movie's picture that an MPEG-4 file cannot carry as it is, turned into
// H.264: each packet decoded by libavcodec, converted by libswscale to the
// encoder's pixel format when it differs, and encoded by libx264 at the
// picture's own size, times and frame rate. One job thread.
#include "formats/video/h264_encoder.h"

#include <functional>
#include <memory>
#include <string>

extern "C" {
struct AVStream;
struct SwsContext;
}

class TALVENPictureReencoder {
 public:
  // The decoder for `source` and an encoder for a file of `format`; none,
  // with *error, when either cannot be opened.
  static std::unique_ptr<TALVENPictureReencoder> open(const AVStream* source, const AVOutputFormat* format,
                                                      std::string* error);
  ~TALVENPictureReencoder();
  TALVENPictureReencoder(const TALVENPictureReencoder&) = delete;
  TALVENPictureReencoder& operator=(const TALVENPictureReencoder&) = delete;

  AVCodecContext* encoder() const { return encoder_.codec(); }
  // Decodes a packet of the source (the end with null) and encodes every
  // picture it gives; each packet made goes to `write`, its times in the
  // encoder's time base. The code of a failure.
  int push(const AVPacket* packet, const std::function<int(AVPacket*)>& write);

 private:
  TALVENPictureReencoder() = default;
  int encodeDecoded(const std::function<int(AVPacket*)>& write);

  AVCodecContext* decoder_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVFrame* decoded_ = nullptr;
  AVFrame* converted_ = nullptr;
  TALVENH264Encoder encoder_;
  bool ended_ = false;
};

// The first picture of `movie` alone, re-encoded to H.264 in an MPEG-4 file at
// `destination`. False with *error on a failure, with an empty *error when
// cancelled; the destination then is as it was.
bool reencodePictureToMP4(const std::string& movie, const std::string& destination, std::string* error);
