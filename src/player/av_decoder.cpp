/*
 * Demuxes, decodes and resamples one audio stream on demand. read() empties `pending` and calls
 * decodeMore() when it runs out; that takes a frame from the codec, feeding it packets as needed,
 * and take() converts and appends it. seek() clears `pending`, resets the codec and the converter,
 * and leaves it to the next decoded frame to set how much is dropped. Without an audio stream only
 * silentAt moves. Positions count output frames, while pendingAt counts samples, two to a frame.
 */
#include "player/av_decoder.h"

#include "player/player_media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

struct AVDecoder::State {
  // Each of these calls accepts a null pointer, so a State given up halfway through open() is
  // released too.
  ~State() {
    swr_free(&resampler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  // Building the converter afresh also discards what the old one held back, which seek() relies
  // on.
  bool makeResampler() {
    swr_free(&resampler);
    AVChannelLayout in{};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&in, codec->ch_layout.nb_channels);
    else
      av_channel_layout_copy(&in, &codec->ch_layout);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const int made = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, rate, &in, codec->sample_fmt,
                                         codec->sample_rate, 0, nullptr);
    const bool mono = in.nb_channels == 1;
    av_channel_layout_uninit(&in);
    if (made < 0 || !resampler) return false;
    if (mono) {
      // A mono file sounds on both sides at its own level.
      const double both[2] = {1.0, 1.0};
      // The matrix must be set before swr_init(). It has two output rows of one input channel,
      // hence the stride of 1.
      swr_set_matrix(resampler, both, 1);
    }
    return swr_init(resampler) >= 0;
  }

  // Appends converted frames to `pending`, dropping those before `skip`.
  void take(const uint8_t** input, int inputFrames) {
    // An upper bound that includes samples the converter still holds; the count really converted
    // is `got`.
    const int room = swr_get_out_samples(resampler, inputFrames);
    if (room <= 0) return;
    scratch.resize(size_t(room) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(scratch.data());
    const int got = swr_convert(resampler, &out, room, input, inputFrames);
    if (got <= 0) return;
    int64_t from = 0;
    if (skip > 0) {
      // A skip can span several calls: with 1500 to drop and 1024 converted, all 1024 go and 476
      // remain; the next 1024 lose 476 and add 548.
      from = std::min<int64_t>(skip, got);
      skip -= from;
    }
    pending.insert(pending.end(), scratch.begin() + from * 2, scratch.begin() + int64_t(got) * 2);
  }

  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  int rate = 48000;
  double timeBase = 0.0;
  std::vector<float> pending;  // converted frames not read yet, interleaved
  size_t pendingAt = 0;        // samples of pending already read
  std::vector<float> scratch;
  int64_t skip = 0;            // converted frames still to drop after a seek
  bool placeNext = false;      // the next decoded frame tells where the sound starts after a seek
  int64_t seekTarget = 0;      // output frame asked for by the last seek
  int64_t silentAt = 0;        // position of a file without sound, output frames
  int64_t silentEnd = 0;
  bool flushed = false;
  bool ended = false;
};

AVDecoder::AVDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
AVDecoder::~AVDecoder() = default;

std::unique_ptr<AVDecoder> AVDecoder::open(const std::string& path, int outputRate) {
  auto s = std::make_unique<State>();
  s->rate = outputRate;
  if (openPlayerMediaInput(&s->format, path) < 0 || avformat_find_stream_info(s->format, nullptr) < 0) return nullptr;
  double duration = 0.0;
  if (s->format->duration != AV_NOPTS_VALUE && s->format->duration > 0)
    duration = double(s->format->duration) / AV_TIME_BASE;

  const AVCodec* decoder = nullptr;
  s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  int channels = 0;
  if (s->stream >= 0 && decoder) {
    const AVStream* stream = s->format->streams[s->stream];
    s->codec = avcodec_alloc_context3(decoder);
    if (!s->codec || avcodec_parameters_to_context(s->codec, stream->codecpar) < 0 ||
        avcodec_open2(s->codec, decoder, nullptr) < 0 || !s->makeResampler())
      return nullptr;
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (!s->packet || !s->frame) return nullptr;
    s->timeBase = av_q2d(stream->time_base);
    channels = s->codec->ch_layout.nb_channels;
  } else {
    // Picture only: silence carries the clock for the stated length.
    if (!(duration > 0.0)) return nullptr;
    // A negative stream is how read() and seek() know a silent file, whose codec, packet and frame
    // stay null.
    s->stream = -1;
    s->silentEnd = std::llround(duration * outputRate);
  }
  std::unique_ptr<AVDecoder> result(new AVDecoder(std::move(s)));
  result->channels_ = channels;
  result->duration_s_ = duration;
  return result;
}

bool AVDecoder::seek(double time_s) {
  State& s = *state_;
  const int64_t target = std::max<int64_t>(0, int64_t(std::floor(time_s * s.rate)));
  s.pending.clear();
  s.pendingAt = 0;
  s.ended = false;
  if (s.stream < 0) {
    s.silentAt = std::min(target, s.silentEnd);
    return true;
  }
  // From output frames to stream ticks: with a time base of 0.001, frame 48000 at 48000 Hz becomes
  // 1000. Seeking backward lands at or before it where possible, so the surplus can be dropped;
  // failing that, the start of the file is tried.
  const auto ts = int64_t(std::floor(double(target) / s.rate / s.timeBase));
  if (av_seek_frame(s.format, s.stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  // A codec drained at the end of the file takes no more packets until it is flushed.
  avcodec_flush_buffers(s.codec);
  s.flushed = false;
  if (!s.makeResampler()) return false;
  // The first decoded frame tells where the sound now starts; the frames
  // before the target are dropped.
  s.seekTarget = target;
  s.placeNext = true;
  s.skip = 0;
  return true;
}

bool AVDecoder::decodeMore() {
  State& s = *state_;
  while (true) {
    const int got = avcodec_receive_frame(s.codec, s.frame);
    if (got == 0) {
      if (s.placeNext) {
        const int64_t pts = s.frame->best_effort_timestamp;
        const int64_t start = pts == AV_NOPTS_VALUE ? s.seekTarget : std::llround(double(pts) * s.timeBase * s.rate);
        // Set before take(), so it already applies to this frame. With a time base of 0.001, a
        // timestamp of 990 and a target of 48000 at 48000 Hz, the start is 47520 and 480 frames
        // are dropped. A frame without a timestamp counts as starting at the target.
        s.skip = std::max<int64_t>(0, s.seekTarget - start);
        s.placeNext = false;
      }
      s.take(const_cast<const uint8_t**>(s.frame->extended_data), s.frame->nb_samples);
      av_frame_unref(s.frame);
      // True even if take() dropped the whole frame; read() then finds `pending` empty and calls
      // again.
      return true;
    }
    if (got == AVERROR_EOF) {
      if (!s.flushed) {
        // The converter is emptied once; the next call returns false and ends the sound.
        s.flushed = true;
        s.take(nullptr, 0);  // what the converter holds back
        return true;
      }
      return false;
    }
    if (got != AVERROR(EAGAIN)) return false;
    const int read = av_read_frame(s.format, s.packet);
    // Any read error is handled like the end of the file.
    if (read < 0) {
      avcodec_send_packet(s.codec, nullptr);  // drain the frames held back
      continue;
    }
    // A packet that does not decode is left out; the next one goes on.
    if (s.packet->stream_index == s.stream) avcodec_send_packet(s.codec, s.packet);
    av_packet_unref(s.packet);
  }
}

int64_t AVDecoder::read(float* interleaved, int64_t maxFrames) {
  State& s = *state_;
  if (s.stream < 0) {
    // With 1000 silent frames left, a request for 4096 returns 1000 and the next one 0.
    const int64_t n = std::min(maxFrames, s.silentEnd - s.silentAt);
    std::fill_n(interleaved, size_t(std::max<int64_t>(n, 0)) * 2, 0.0f);
    s.silentAt += std::max<int64_t>(n, 0);
    return std::max<int64_t>(n, 0);
  }
  int64_t done = 0;
  while (done < maxFrames) {
    if (s.pendingAt >= s.pending.size()) {
      s.pending.clear();
      s.pendingAt = 0;
      if (s.ended || !decodeMore()) {
        // Stays set until the next seek(), so later reads return 0 without calling the codec.
        s.ended = true;
        break;
      }
      continue;
    }
    const auto n = std::min<int64_t>(maxFrames - done, int64_t(s.pending.size() - s.pendingAt) / 2);
    std::copy_n(s.pending.begin() + int64_t(s.pendingAt), n * 2, interleaved + done * 2);
    s.pendingAt += size_t(n) * 2;
    done += n;
  }
  return done;
}
