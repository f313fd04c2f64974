/*
 * Wraps one libx264 context and one reusable packet: open() must succeed before encode() is
 * called, and encode() with a null frame has to come last, since it ends the stream.
 */
#include "formats/video/h264_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

TALVENH264Encoder::~TALVENH264Encoder() {
  avcodec_free_context(&codec_);
  av_packet_free(&packet_);
}

bool TALVENH264Encoder::open(int width, int height, AVPixelFormat pixels, AVRational timeBase, AVRational frameRate,
                             const AVOutputFormat* format, const std::function<void(AVCodecContext*)>& adjust) {
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  codec_ = h264 ? avcodec_alloc_context3(h264) : nullptr;
  packet_ = av_packet_alloc();
  if (!codec_ || !packet_ || width < 2 || height < 2) return false;
  codec_->width = width;
  codec_->height = height;
  codec_->pix_fmt = pixels;
  codec_->time_base = timeBase;
  codec_->framerate = frameRate;
  // The parameter sets then go into the codec's extradata, from which the file header takes them;
  // this has to be set before the codec is opened.
  if (format->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (adjust) adjust(codec_);
  return avcodec_open2(codec_, h264, nullptr) >= 0;
}

int TALVENH264Encoder::encode(AVFrame* frame, const std::function<int(AVPacket*)>& write) {
  if (const int sent = avcodec_send_frame(codec_, frame); sent < 0) return sent;
  for (;;) {
    const int got = avcodec_receive_packet(codec_, packet_);
    // Either the encoder wants another frame or it is fully drained; both are success.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return 0;
    if (got < 0) return got;
    const int written = write(packet_);
    av_packet_unref(packet_);
    if (written < 0) return written;
  }
}
