/*
 * Encodes identical black frames, one per second, into an MP4 file. The output is created first
 * because the encoder needs its format, the stream is added from the opened encoder, and the
 * header follows once that stream exists. One frame buffer is then sent again and again with a
 * rising timestamp, and a small callback passes the packets to the output. A null frame drains the
 * encoder before the output is finished; a return before that leaves the output's destructor to
 * remove the temporary file.
 */
#include "formats/video/black_video.h"

#include "core/jobs.h"
#include "core/log.h"
#include "formats/video/h264_encoder.h"
#include "formats/video/movie_output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int64_t kBitRate = 100'000;
constexpr int kKeyFrameInterval = 60;
constexpr int64_t kProgressEvery = 30;

bool blackVideoFail(const std::string& line) {
  talvenLog(TALVENLogLevel::error, "Blackscreen: " + line);
  return false;
}

}  // namespace

bool writeBlackVideo(const std::string& destination, int width, int height, const TALVENProgress& progress,
                     double length_s) {
  // Written as a negated comparison so that a NaN is refused too.
  if (!(length_s > 0)) return false;
  std::string error;
  const auto out = TALVENMovieOutput::create(destination, &error);
  if (!out) return blackVideoFail("Writer nicht erzeugbar");
  TALVENH264Encoder encoder;
  const bool opened = encoder.open(width, height, AV_PIX_FMT_YUV420P, AVRational{1, 1}, AVRational{1, 1},
                                   out->context()->oformat, [](AVCodecContext* codec) {
                                     codec->bit_rate = kBitRate;
                                     // x264 starts the next keyframe one frame after its interval has passed.
                                     codec->gop_size = kKeyFrameInterval - 1;
                                     // Frames in presentation order: every second of the length is a frame
                                     // of the file, none held back for reordering.
                                     codec->max_b_frames = 0;
                                   });
  if (!opened) return blackVideoFail("Input abgelehnt");
  AVStream* stream = out->addStream(encoder.codec());
  if (!stream) return blackVideoFail("Input abgelehnt");
  if (const int begun = out->begin(); begun < 0) return blackVideoFail(avErrorText(begun));
  // The duration is in the encoder's 1/1 time base, so it must be set before the output rescales
  // the packet to the stream's own base.
  const auto write = [&](AVPacket* packet) {
    packet->duration = 1;  // one second, also for the last frame
    return out->write(packet, stream, 1, 1);
  };

  struct Frame {
    AVFrame* frame = av_frame_alloc();
    ~Frame() { av_frame_free(&frame); }
  } e;
  if (!e.frame) return blackVideoFail("PixelBuffer fehlgeschlagen");
  e.frame->format = AV_PIX_FMT_YUV420P;
  e.frame->width = width;
  e.frame->height = height;
  if (av_frame_get_buffer(e.frame, 0) < 0) return blackVideoFail("PixelBuffer fehlgeschlagen");
  // Black in video range: luma 16, both chroma planes 128.
  std::memset(e.frame->data[0], 16, static_cast<size_t>(e.frame->linesize[0]) * static_cast<size_t>(height));
  // 4:2:0 chroma has half the rows, rounded up: a height of 1081 gives 541.
  for (int plane = 1; plane < 3; ++plane)
    std::memset(e.frame->data[plane], 128, static_cast<size_t>(e.frame->linesize[plane]) * static_cast<size_t>((height + 1) / 2));

  // A length of 2.3 gives 3 frames, at 0, 1 and 2 s, and a picture of 3 s.
  const auto total = static_cast<int64_t>(std::ceil(length_s));
  for (int64_t n = 0; n < total; ++n) {
    if (jobCancelRequested.load(std::memory_order_relaxed)) return false;
    // The encoder may still hold a reference to the buffer; this then gives the frame its own
    // copy, black like the first, so nothing is filled again.
    if (av_frame_make_writable(e.frame) < 0) return blackVideoFail("PixelBuffer fehlgeschlagen");
    e.frame->pts = n;
    if (encoder.encode(e.frame, write) < 0) return blackVideoFail("append fehlgeschlagen bei " + std::to_string(n));
    if ((n + 1) % kProgressEvery == 0 && progress) progress(static_cast<double>(n + 1) / static_cast<double>(total));
  }
  if (const int flushed = encoder.encode(nullptr, write); flushed < 0) return blackVideoFail(avErrorText(flushed));
  if (const int finished = out->finish(); finished < 0) return blackVideoFail(avErrorText(finished));
  if (progress) progress(1.0);
  talvenLog(TALVENLogLevel::info, "Blackscreen: " + std::to_string(static_cast<int64_t>(length_s)) + " s, " +
                                      std::to_string(width) + "x" + std::to_string(height));
  return true;
}
