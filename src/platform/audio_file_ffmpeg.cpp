// The FFmpeg side of the audio file layer: decoding of the audio stream of
// MP4-family files and of codecs libsndfile does not read, and writing ALAC
// into ".m4a" files.
#include "platform/audio_file_backends.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace audiofile {
namespace {

// Demuxers allowed to open a file. Probing alone would hand untrusted files to
// every demuxer FFmpeg has, some of which follow references to other files or URLs.
constexpr const char* kDemuxers = "mov,mp4,m4a,3gp,3g2,mj2,aac,mp3,wav,aiff,caf";

// Frames decoded ahead of a seek target so that decoders with overlapping
// frames (AAC, MP3's bit reservoir) have settled when the target is reached.
constexpr int64_t kSeekPreroll = 16384;

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void quietFfmpeg() {
  // Problems reach the caller as results; FFmpeg's own console messages stay off.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

class FfmpegReader final : public AudioFileReader {
 public:
  ~FfmpegReader() override { closeDemuxer(); }

  bool open(const std::string& path, std::string* error) {
    quietFfmpeg();
    path_ = path;
    if (!openDemuxer(error)) return false;
    const AVCodecParameters* par = format_ctx_->streams[stream_]->codecpar;
    format_.sampleRate = par->sample_rate;
    format_.channelCount = par->ch_layout.nb_channels;
    if (par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE && par->ch_layout.u.mask < (1u << 18))
      format_.channelMask = static_cast<uint32_t>(par->ch_layout.u.mask);
    // Only uncompressed PCM has bits per channel; compressed codecs, lossless
    // ones included, state none.
    const AVCodecDescriptor* codec = avcodec_descriptor_get(par->codec_id);
    if (codec && std::strncmp(codec->name, "pcm_", 4) == 0) {
      format_.bitsPerChannel = av_get_bits_per_sample(par->codec_id);
      format_.isFloat = std::strncmp(codec->name, "pcm_f", 5) == 0;
    } else if (codec && (codec->props & AV_CODEC_PROP_LOSSLESS) && !(codec->props & AV_CODEC_PROP_LOSSY)) {
      format_.losslessBits = par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample : par->bits_per_coded_sample;
    }
    const char* demuxer = format_ctx_->iformat->name;
    if (std::strstr(demuxer, "mp4") || std::strstr(demuxer, "mov")) format_.container = AudioContainer::mp4;
    else if (std::strcmp(demuxer, "aac") == 0) format_.container = AudioContainer::adts;
    else if (std::strcmp(demuxer, "mp3") == 0) format_.container = AudioContainer::mp3;
    else if (std::strcmp(demuxer, "wav") == 0) format_.container = AudioContainer::wav;
    else if (std::strcmp(demuxer, "aiff") == 0) format_.container = AudioContainer::aiff;
    else if (std::strcmp(demuxer, "caf") == 0) format_.container = AudioContainer::caf;

    // A stream timed in samples states its exact length (edit lists already
    // applied); any other length is only an estimate, so the stream is counted.
    const AVStream* st = format_ctx_->streams[stream_];
    exactTimes_ = st->time_base.num == 1 && st->time_base.den == par->sample_rate;
    if (exactTimes_ && st->duration != AV_NOPTS_VALUE && st->duration > 0) {
      length_ = st->duration;
      lengthKnown_ = true;
      return true;
    }
    exactTimes_ = false;
    return countFrames(error);
  }

 protected:
  bool seekTo(int64_t frame) override {
    // Decoding on from the current position is exact, and cheapest for short hops.
    if (frame >= position() && (!exactTimes_ || frame - position() <= kSeekPreroll)) return skipTo(frame) == frame;
    if (exactTimes_ && frame > kSeekPreroll) {
      const int64_t ts = startTs_ + frame - kSeekPreroll;
      if (av_seek_frame(format_ctx_, stream_, ts, AVSEEK_FLAG_BACKWARD) >= 0) {
        avcodec_flush_buffers(decoder_);
        resetDecodeState();
        const int64_t landed = skipTo(frame);
        if (landed == frame) return true;
        if (landed < 0) return false;
      }
    }
    // Near the start, where a seek cannot settle the decoder first, or where
    // the demuxer cannot seek exactly: decode from the start.
    std::string error;
    closeDemuxer();
    if (!openDemuxer(&error)) return false;
    return skipTo(frame) == frame;
  }

  void describeReadError(char* text, size_t size) const override {
    if (readErrorCode_ == 0 || av_strerror(readErrorCode_, text, size) != 0)
      std::snprintf(text, size, "%s", readErrorCode_ == 0 ? "undecodable audio frame" : "decode error");
  }

  int64_t readFrames(float* const* channels, int64_t maxFrames) override {
    int64_t done = 0;
    while (done < maxFrames) {
      if (pendingOffset_ < pendingCount_) {
        const int64_t n = std::min(maxFrames - done, pendingCount_ - pendingOffset_);
        uint32_t top = 0;
        for (int c = 0; c < format_.channelCount; ++c) {
          const float* in = pending_[static_cast<size_t>(c)].data() + pendingOffset_;
          float* out = channels[c] + done;
          if (pendingMayBeNonFinite_)
            for (int64_t i = 0; i < n; ++i) top = std::max(top, magnitudeBits(out[i] = in[i]));
          else
            std::memcpy(out, in, static_cast<size_t>(n) * sizeof(float));
        }
        if (top >= kNonFiniteBits) return refuseNonFinite(pendingFirst_ + pendingOffset_ + firstNonFiniteFrame(n));
        pendingOffset_ += n;
        done += n;
        continue;
      }
      const int status = decodeNext();
      if (status < 0) return -1;
      if (status == 0) break;
    }
    return done;
  }

 private:
  bool openDemuxer(std::string* error) {
    format_ctx_ = avformat_alloc_context();
    if (!format_ctx_) return false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // "file:" keeps a name such as "http:x" or "concat:a|b" a plain file name.
    const std::string url = "file:" + path_;
    int rc = avformat_open_input(&format_ctx_, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
      format_ctx_ = nullptr;  // freed by avformat_open_input
      if (error) *error = errorText(rc);
      return false;
    }
    if ((rc = avformat_find_stream_info(format_ctx_, nullptr)) < 0) {
      if (error) *error = errorText(rc);
      return false;
    }
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format_ctx_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) {
      if (error) *error = "no decodable audio stream";
      return false;
    }
    AVStream* st = format_ctx_->streams[stream_];
    for (unsigned i = 0; i < format_ctx_->nb_streams; ++i)
      if (static_cast<int>(i) != stream_) format_ctx_->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* par = st->codecpar;
    if (par->sample_rate <= 0 || par->ch_layout.nb_channels < 1 || par->ch_layout.nb_channels > kMaxChannels) {
      if (error) *error = "unsupported stream parameters";
      return false;
    }
    decoder_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!decoder_ || !packet_ || !frame_ || avcodec_parameters_to_context(decoder_, par) < 0) return false;
    decoder_->pkt_timebase = st->time_base;
    decoder_->thread_count = 1;
    if ((rc = avcodec_open2(decoder_, codec, nullptr)) < 0) {
      if (error) *error = errorText(rc);
      return false;
    }
    startTs_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    pending_.assign(static_cast<size_t>(par->ch_layout.nb_channels), {});
    resetDecodeState();
    return true;
  }

  void closeDemuxer() {
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_ctx_);
  }

  void resetDecodeState() {
    pendingCount_ = pendingOffset_ = 0;
    pendingFirst_ = decodePos_ = 0;
    demuxDone_ = false;
    synced_ = false;
  }

  // Decodes the stream once to learn its exact length, then starts over.
  bool countFrames(std::string* error) {
    int status = 0;
    while ((status = decodeNext()) > 0) pendingOffset_ = pendingCount_;
    if (status < 0) {
      if (error) *error = "decode error";
      return false;
    }
    length_ = decodePos_;
    lengthKnown_ = true;
    closeDemuxer();
    return openDemuxer(error);
  }

  // Decodes and drops frames up to the target; returns the frame the decoded
  // data then starts at (the target, or later when the stream starts later).
  int64_t skipTo(int64_t target) {
    while (true) {
      if (pendingOffset_ < pendingCount_) {
        const int64_t current = pendingFirst_ + pendingOffset_;
        if (current > target) return current;
        if (pendingFirst_ + pendingCount_ > target) {
          pendingOffset_ += target - current;
          return target;
        }
        pendingOffset_ = pendingCount_;
      }
      const int status = decodeNext();
      if (status < 0) return -1;
      // The end of the stream: only the end of the file itself can be reached there.
      if (status == 0) return target == length_ ? target : -1;
    }
  }

  // The first of the next n pending frames that holds a non-finite sample.
  int64_t firstNonFiniteFrame(int64_t n) const {
    size_t first = static_cast<size_t>(n);
    for (const std::vector<float>& plane : pending_)
      first = std::min(first, firstNonFinite(plane.data() + pendingOffset_, first));
    return static_cast<int64_t>(first);
  }

  // Fills the pending buffers with the next decoded frame: 1 when it did, 0
  // at the end of the stream, -1 on an error.
  int decodeNext() {
    if (!decoder_) return failWith(AVERROR(EBADF));  // a failed reopen left nothing to decode
    while (true) {
      int rc = avcodec_receive_frame(decoder_, frame_);
      if (rc == 0) {
        const int status = takeFrame();
        av_frame_unref(frame_);
        if (status < 0) return failWith(0);
        if (status != 0) return status;
        continue;
      }
      if (rc == AVERROR_EOF) return 0;
      if (rc != AVERROR(EAGAIN)) return failWith(rc);
      if (demuxDone_) return 0;
      rc = av_read_frame(format_ctx_, packet_);
      if (rc == AVERROR_EOF) {
        demuxDone_ = true;
        if (const int sent = avcodec_send_packet(decoder_, nullptr); sent < 0) return failWith(sent);
        continue;
      }
      if (rc < 0) return failWith(rc);
      if (packet_->stream_index == stream_) rc = avcodec_send_packet(decoder_, packet_);
      av_packet_unref(packet_);
      if (rc < 0 && rc != AVERROR(EAGAIN)) return failWith(rc);
    }
  }

  // Keeps FFmpeg's code of a failure (0: a frame this reader cannot use) for
  // describeReadError, and answers -1.
  int failWith(int code) {
    readErrorCode_ = code;
    return -1;
  }

  // Converts the decoded frame into the pending buffers; 1 when it holds
  // samples, 0 when it was empty, -1 when it cannot be used.
  int takeFrame() {
    const int count = format_.channelCount;
    if (frame_->ch_layout.nb_channels != count || frame_->sample_rate != static_cast<int>(format_.sampleRate))
      return -1;
    if (frame_->nb_samples <= 0) return 0;
    // The first frame after opening or seeking says where it lies; after that
    // frames follow on without gaps, whatever rounding the timestamps carry.
    if (!synced_) {
      const int64_t ts = frame_->best_effort_timestamp;
      if (ts != AV_NOPTS_VALUE)
        decodePos_ = av_rescale_q(ts - startTs_, format_ctx_->streams[stream_]->time_base,
                                  AVRational{1, static_cast<int>(format_.sampleRate)});
      synced_ = true;
    }
    const int n = frame_->nb_samples;
    // Integer samples convert to finite floats; decoders of float data (AAC,
    // MP3, Opus, float PCM) may hand on what the encoder was given.
    const auto decoded = static_cast<AVSampleFormat>(frame_->format);
    pendingMayBeNonFinite_ = decoded == AV_SAMPLE_FMT_FLT || decoded == AV_SAMPLE_FMT_FLTP ||
                             decoded == AV_SAMPLE_FMT_DBL || decoded == AV_SAMPLE_FMT_DBLP;
    for (auto& plane : pending_)
      if (plane.size() < static_cast<size_t>(n)) plane.resize(static_cast<size_t>(n));
    if (frame_->format == AV_SAMPLE_FMT_FLTP) {
      for (int c = 0; c < count; ++c)
        std::memcpy(pending_[static_cast<size_t>(c)].data(), frame_->extended_data[c],
                    static_cast<size_t>(n) * sizeof(float));
    } else {
      if (!resampler_ || resamplerFormat_ != frame_->format) {
        swr_free(&resampler_);
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, count);
        const int rate = frame_->sample_rate;
        if (swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_FLTP, rate, &layout,
                                static_cast<AVSampleFormat>(frame_->format), rate, 0, nullptr) < 0 ||
            swr_init(resampler_) < 0)
          return -1;
        resamplerFormat_ = frame_->format;
      }
      std::vector<uint8_t*>& out = planePointers_;
      out.resize(static_cast<size_t>(count));
      for (int c = 0; c < count; ++c) out[static_cast<size_t>(c)] = reinterpret_cast<uint8_t*>(pending_[c].data());
      const int converted = swr_convert(resampler_, out.data(), n, const_cast<const uint8_t**>(frame_->extended_data), n);
      if (converted != n) return -1;
    }
    pendingFirst_ = decodePos_;
    decodePos_ += n;
    // Samples before frame 0 (encoder priming) are dropped; samples past the
    // stated length (encoder padding) never reach the caller.
    pendingOffset_ = std::clamp<int64_t>(-pendingFirst_, 0, n);
    pendingCount_ = n;
    if (lengthKnown_ && decodePos_ > length_) pendingCount_ = std::max(pendingOffset_, length_ - pendingFirst_);
    return pendingOffset_ < pendingCount_ ? 1 : 0;
  }

  std::string path_;
  AVFormatContext* format_ctx_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resamplerFormat_ = -1;
  int stream_ = -1;
  int64_t startTs_ = 0;
  bool exactTimes_ = false;
  bool lengthKnown_ = false;
  bool demuxDone_ = false;
  bool synced_ = false;
  // Decoded samples not yet delivered: indices [pendingOffset_, pendingCount_)
  // of pending_; index 0 is stream frame pendingFirst_. The next decoded frame
  // starts at decodePos_.
  std::vector<std::vector<float>> pending_;
  std::vector<uint8_t*> planePointers_;
  int64_t pendingFirst_ = 0;
  int64_t pendingCount_ = 0;
  int64_t pendingOffset_ = 0;
  int64_t decodePos_ = 0;
  bool pendingMayBeNonFinite_ = false;
  int readErrorCode_ = 0;  // the last failure's FFmpeg code; 0 for an unusable frame
};

// Apple Lossless in an iTunes-style MP4. The encoder takes whole frames of its
// own size; samples wait in the frame until it is full, and the last frame
// may be shorter.
class FfmpegAlacWriter final : public AudioFileWriter {
 public:
  explicit FfmpegAlacWriter(const AudioFileWriteSettings& settings) : AudioFileWriter(settings) {}
  ~FfmpegAlacWriter() override { release(); }

  bool create(const std::string& path, std::string* error) {
    const AudioFileWriteSettings& s = settings();
    const double rate = std::nearbyint(s.sampleRate);
    if ((s.bitsPerChannel != 16 && s.bitsPerChannel != 24) || s.isFloat || s.channelCount < 1 ||
        s.channelCount > 8 || !(rate >= 1 && rate <= 384000) || std::abs(rate - s.sampleRate) > 1e-6)
      return fail(error, "unsupported output format");
    quietFfmpeg();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ALAC);
    if (!codec) return fail(error, "no ALAC encoder");
    int rc = avformat_alloc_output_context2(&out_, nullptr, "ipod", nullptr);
    if (rc < 0 || !out_) return fail(error, rc < 0 ? errorText(rc) : "no m4a muxer");
    stream_ = avformat_new_stream(out_, nullptr);
    encoder_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!stream_ || !encoder_ || !frame_ || !packet_) return fail(error, "out of memory");
    encoder_->sample_rate = static_cast<int>(rate);
    av_channel_layout_default(&encoder_->ch_layout, s.channelCount);
    // 24-bit samples travel left-justified in 32 bits with 24 raw bits.
    encoder_->sample_fmt = s.bitsPerChannel == 16 ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S32P;
    encoder_->bits_per_raw_sample = s.bitsPerChannel;
    encoder_->time_base = AVRational{1, encoder_->sample_rate};
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(encoder_, codec, nullptr)) < 0) return fail(error, errorText(rc));
    if ((rc = avcodec_parameters_from_context(stream_->codecpar, encoder_)) < 0) return fail(error, errorText(rc));
    stream_->time_base = encoder_->time_base;
    // "file:" keeps a name such as "http:x" a plain file name.
    if ((rc = avio_open(&out_->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE)) < 0) return fail(error, errorText(rc));
    if ((rc = avformat_write_header(out_, nullptr)) < 0) return fail(error, errorText(rc));
    frame_->format = encoder_->sample_fmt;
    frame_->sample_rate = encoder_->sample_rate;
    frame_->nb_samples = encoder_->frame_size > 0 ? encoder_->frame_size : 4096;
    if (av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0)
      return fail(error, "out of memory");
    frameSize_ = frame_->nb_samples;
    return true;
  }

 protected:
  bool writeFrames(const float* const* channels, int64_t frames) override {
    const AudioFileWriteSettings& s = settings();
    const int bits = s.bitsPerChannel;
    const double scale = std::ldexp(1.0, bits - 1);
    for (int64_t done = 0; done < frames;) {
      if (filled_ == 0 && av_frame_make_writable(frame_) < 0) return false;
      const int n = static_cast<int>(std::min<int64_t>(frameSize_ - filled_, frames - done));
      for (int c = 0; c < s.channelCount; ++c) {
        const float* in = channels[c] + done;
        if (bits == 16) {
          auto* out = reinterpret_cast<int16_t*>(frame_->extended_data[c]) + filled_;
          for (int f = 0; f < n; ++f) out[f] = static_cast<int16_t>(quantize(in[f], 16, scale, -scale, scale - 1) >> 16);
        } else {
          auto* out = reinterpret_cast<int32_t*>(frame_->extended_data[c]) + filled_;
          for (int f = 0; f < n; ++f) out[f] = quantize(in[f], 24, scale, -scale, scale - 1);
        }
      }
      filled_ += n;
      done += n;
      if (filled_ == frameSize_ && !sendFrame()) return false;
    }
    return true;
  }

  bool closeFile(std::string* error) override {
    bool ok = (filled_ == 0 || sendFrame()) && avcodec_send_frame(encoder_, nullptr) >= 0 && drainPackets(true);
    int rc = ok ? av_write_trailer(out_) : 0;
    if (rc < 0) ok = false;
    if (out_->pb && out_->pb->error < 0) ok = false;
    if (avio_closep(&out_->pb) < 0) ok = false;
    if (!ok && error) *error = rc < 0 ? errorText(rc) : "write failed";
    release();
    return ok;
  }

 private:
  bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    release();
    return false;
  }

  bool sendFrame() {
    frame_->nb_samples = filled_;
    frame_->pts = sent_;
    sent_ += filled_;
    filled_ = 0;
    return avcodec_send_frame(encoder_, frame_) >= 0 && drainPackets(false);
  }

  // Hands every packet the encoder has ready to the muxer; at the end, until
  // the encoder has nothing left.
  bool drainPackets(bool toEnd) {
    while (true) {
      const int rc = avcodec_receive_packet(encoder_, packet_);
      if (rc == AVERROR(EAGAIN)) return !toEnd;
      if (rc == AVERROR_EOF) return true;
      if (rc < 0) return false;
      av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      if (av_interleaved_write_frame(out_, packet_) < 0) return false;
    }
  }

  void release() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&encoder_);
    if (out_) {
      if (out_->pb) avio_closep(&out_->pb);
      avformat_free_context(out_);
      out_ = nullptr;
    }
  }

  AVFormatContext* out_ = nullptr;
  AVStream* stream_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int frameSize_ = 0;
  int filled_ = 0;   // samples waiting in frame_
  int64_t sent_ = 0;  // samples handed to the encoder
};

}  // namespace

std::unique_ptr<AudioFileReader> openFfmpegReader(const std::string& path, std::string* error) {
  auto reader = std::make_unique<FfmpegReader>();
  if (!reader->open(path, error)) return nullptr;
  return reader;
}

std::unique_ptr<AudioFileWriter> createFfmpegAlacWriter(const std::string& path, const AudioFileWriteSettings& settings,
                                                        std::string* error) {
  auto writer = std::make_unique<FfmpegAlacWriter>(settings);
  if (!writer->create(path, error)) return nullptr;
  return writer;
}

}  // namespace audiofile
