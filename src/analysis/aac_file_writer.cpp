#include "analysis/aac_file_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <vector>

struct AACFileWriter::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  SwrContext* resampler = nullptr;  // float planar -> the encoder's sample format
  AVAudioFifo* fifo = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int64_t nextPts = 0;
  bool headerWritten = false;
  bool finished = false;

  ~State() {
    if (format) {
      if (headerWritten && !finished) av_write_trailer(format);
      if (!(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
      avformat_free_context(format);
    }
    avcodec_free_context(&codec);
    swr_free(&resampler);
    if (fifo) av_audio_fifo_free(fifo);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

  // Sends one frame (or the end, with null) and writes every packet that comes out.
  bool encode(AVFrame* input) {
    if (avcodec_send_frame(codec, input) < 0) return false;
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }

  // Encodes whole encoder frames from the FIFO; with `all`, the short last one too.
  bool drain(bool all) {
    const int size = codec->frame_size > 0 ? codec->frame_size : 1024;
    while (av_audio_fifo_size(fifo) >= size || (all && av_audio_fifo_size(fifo) > 0)) {
      const int n = std::min(size, av_audio_fifo_size(fifo));
      av_frame_unref(frame);
      frame->nb_samples = n;
      frame->format = codec->sample_fmt;
      frame->sample_rate = codec->sample_rate;
      if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0) return false;
      if (av_frame_get_buffer(frame, 0) < 0) return false;
      if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->extended_data), n) != n) return false;
      frame->pts = nextPts;
      nextPts += n;
      if (!encode(frame)) return false;
    }
    return true;
  }
};

AACFileWriter::AACFileWriter() : state_(std::make_unique<State>()) {}
AACFileWriter::~AACFileWriter() = default;

std::unique_ptr<AACFileWriter> AACFileWriter::create(const std::string& path, int sampleRate, int channels,
                                                     int bitRate, bool heAACv2, std::string* error) {
  const auto fail = [error](const char* why) -> std::unique_ptr<AACFileWriter> {
    if (error) *error = why;
    return nullptr;
  };
  if (sampleRate <= 0 || channels <= 0 || bitRate <= 0) return fail("invalid settings");
  const AVCodec* encoder =
      heAACv2 ? avcodec_find_encoder_by_name("libfdk_aac") : avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!encoder) return fail(heAACv2 ? "no HE-AAC v2 encoder in this FFmpeg" : "no AAC encoder");

  std::unique_ptr<AACFileWriter> writer(new AACFileWriter());
  State& s = *writer->state_;
  if (avformat_alloc_output_context2(&s.format, nullptr, "ipod", path.c_str()) < 0 || !s.format)
    return fail("no M4A muxer");
  s.codec = avcodec_alloc_context3(encoder);
  if (!s.codec) return fail("out of memory");
  av_channel_layout_default(&s.codec->ch_layout, channels);
  s.codec->sample_rate = sampleRate;
  s.codec->bit_rate = bitRate;
  s.codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  s.codec->time_base = AVRational{1, sampleRate};
  if (heAACv2) s.codec->profile = FF_PROFILE_AAC_HE_V2;
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(s.codec, encoder, nullptr) < 0) return fail("the encoder refuses these settings");

  s.stream = avformat_new_stream(s.format, nullptr);
  if (!s.stream || avcodec_parameters_from_context(s.stream->codecpar, s.codec) < 0)
    return fail("no output stream");
  s.stream->time_base = s.codec->time_base;

  if (swr_alloc_set_opts2(&s.resampler, &s.codec->ch_layout, s.codec->sample_fmt, sampleRate,
                          &s.codec->ch_layout, AV_SAMPLE_FMT_FLTP, sampleRate, 0, nullptr) < 0 ||
      swr_init(s.resampler) < 0)
    return fail("no sample format converter");
  s.fifo = av_audio_fifo_alloc(s.codec->sample_fmt, channels, 16384);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (!s.fifo || !s.frame || !s.packet) return fail("out of memory");

  if (avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail("cannot open the file");
  if (avformat_write_header(s.format, nullptr) < 0) return fail("cannot write the file header");
  s.headerWritten = true;
  return writer;
}

bool AACFileWriter::write(const float* const* channels, int frames) {
  State& s = *state_;
  if (s.finished || frames < 0) return false;
  if (frames == 0) return true;
  uint8_t** converted = nullptr;
  if (av_samples_alloc_array_and_samples(&converted, nullptr, s.codec->ch_layout.nb_channels, frames,
                                         s.codec->sample_fmt, 0) < 0)
    return false;
  const int got = swr_convert(s.resampler, converted, frames, reinterpret_cast<const uint8_t**>(
                                                                  const_cast<const float**>(channels)),
                              frames);
  const bool ok = got == frames && av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(converted), got) == got;
  av_freep(&converted[0]);
  av_freep(&converted);
  return ok && s.drain(false);
}

bool AACFileWriter::finish() {
  State& s = *state_;
  if (s.finished) return false;
  const bool ok = s.drain(true) && s.encode(nullptr);
  s.finished = true;
  return av_write_trailer(s.format) == 0 && ok;
}
