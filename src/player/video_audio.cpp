#include "player/video_audio.h"

#include "core/log.h"
#include "platform/audio_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Movie demuxers only: probing alone would hand an outside file to every
// demuxer FFmpeg has, some of which follow references to other files or URLs.
constexpr const char* kMovieDemuxers = "mov,mp4,m4a,3gp,3g2,mj2";

struct Movie {
  AVFormatContext* format = nullptr;
  int stream = -1;  // the first audio stream, -1 without one

  ~Movie() { avformat_close_input(&format); }

  bool open(const std::string& path) {
    av_log_set_level(AV_LOG_QUIET);  // failures reach the caller as results
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kMovieDemuxers, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // "file:" keeps a name such as "http:x" a plain file name.
    const std::string url = "file:" + path;
    const int rc = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0 || avformat_find_stream_info(format, nullptr) < 0) return false;
    for (unsigned i = 0; i < format->nb_streams && stream < 0; ++i)
      if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) stream = static_cast<int>(i);
    return true;
  }
  const AVCodecParameters* audio() const { return stream >= 0 ? format->streams[stream]->codecpar : nullptr; }
};

struct Decoder {
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwrContext* converter = nullptr;
  int converterFormat = -1;

  ~Decoder() {
    swr_free(&converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }
};

// Frames of the stream's stated length, when its time base counts samples
// (edit lists applied); -1 when only an estimate exists.
int64_t statedFrames(const AVStream* st, int rate) {
  if (st->time_base.num == 1 && st->time_base.den == rate && st->duration != AV_NOPTS_VALUE && st->duration > 0)
    return st->duration;
  return -1;
}

// Appends the stream's audio to the writer, at most `limit` frames in all
// (no limit when negative). Owns the silence written for packets that do not decode.
class AudioCopy {
 public:
  AudioCopy(Decoder& decoder, AudioFileWriter& writer, int channels, int64_t limit)
      : d_(decoder), writer_(writer), channels_(channels), limit_(limit), planes_(static_cast<size_t>(channels)),
        pointers_(static_cast<size_t>(channels)) {}

  // Writes the decoded frame; false when it cannot be converted or written.
  bool writeFrame() {
    const AVFrame* f = d_.frame;
    if (f->ch_layout.nb_channels != channels_ || f->nb_samples < 0) return false;
    const int n = f->nb_samples;
    if (n == 0) return true;
    if (f->format == AV_SAMPLE_FMT_FLTP) {
      for (int c = 0; c < channels_; ++c) pointers_[static_cast<size_t>(c)] = reinterpret_cast<float*>(f->extended_data[c]);
    } else {
      if (!d_.converter || d_.converterFormat != f->format) {
        swr_free(&d_.converter);
        AVChannelLayout layout{};
        av_channel_layout_default(&layout, channels_);
        // The same layout, rate and count on both sides: a change of sample format only.
        if (swr_alloc_set_opts2(&d_.converter, &layout, AV_SAMPLE_FMT_FLTP, f->sample_rate, &layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
            swr_init(d_.converter) < 0)
          return false;
        d_.converterFormat = f->format;
      }
      for (int c = 0; c < channels_; ++c) {
        std::vector<float>& plane = planes_[static_cast<size_t>(c)];
        if (plane.size() < static_cast<size_t>(n)) plane.resize(static_cast<size_t>(n));
        pointers_[static_cast<size_t>(c)] = plane.data();
      }
      auto** out = reinterpret_cast<uint8_t**>(pointers_.data());
      if (swr_convert(d_.converter, out, n, const_cast<const uint8_t**>(f->extended_data), n) != n) return false;
    }
    return append(n);
  }

  // Silence in place of a packet that did not decode: its duration, less the
  // samples the decoder would have dropped from it.
  bool writeSilence(const AVPacket* packet, const AVStream* st, int rate) {
    if (packet->flags & AV_PKT_FLAG_DISCARD) return true;
    int64_t n = packet->duration > 0 ? av_rescale_q(packet->duration, st->time_base, AVRational{1, rate})
                                     : st->codecpar->frame_size;
    size_t size = 0;
    if (const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size); skip && size >= 8) {
      uint32_t start = 0, end = 0;
      std::memcpy(&start, skip, 4);
      std::memcpy(&end, skip + 4, 4);
      n -= int64_t{start} + int64_t{end};
    }
    // A packet claiming more than a minute of sound lies; it never becomes more silence than that.
    n = std::min<int64_t>(n, int64_t{rate} * 60);
    if (n <= 0) return true;
    if (!warned_) {
      talvenLog(TALVENLogLevel::warning, "VideoAudio: unlesbares Audiopaket durch Stille ersetzt");
      warned_ = true;
    }
    const int64_t block = 4096;
    for (auto& plane : planes_)
      if (plane.size() < static_cast<size_t>(block)) plane.resize(static_cast<size_t>(block));
    while (n > 0) {
      const int64_t m = std::min(n, block);
      for (int c = 0; c < channels_; ++c) {
        std::vector<float>& plane = planes_[static_cast<size_t>(c)];
        std::fill_n(plane.begin(), m, 0.0f);
        pointers_[static_cast<size_t>(c)] = plane.data();
      }
      if (!append(m)) return false;
      n -= m;
    }
    return true;
  }

 private:
  bool append(int64_t n) {
    if (limit_ >= 0) n = std::min(n, std::max<int64_t>(0, limit_ - writer_.framesWritten()));
    if (n == 0) return true;
    std::vector<const float*> in(pointers_.begin(), pointers_.end());
    return writer_.write(in.data(), n);
  }

  Decoder& d_;
  AudioFileWriter& writer_;
  const int channels_;
  const int64_t limit_;
  std::vector<std::vector<float>> planes_;
  std::vector<float*> pointers_;
  bool warned_ = false;
};

bool copyAudio(Movie& movie, Decoder& d, AudioFileWriter& writer, int channels, int rate) {
  AVStream* st = movie.format->streams[movie.stream];
  AudioCopy copy(d, writer, channels, statedFrames(st, rate));
  const int64_t indexed = avformat_index_get_entries_count(st);
  int64_t packets = 0;
  // Takes every frame the decoder has ready; false when one cannot be written,
  // and *broken when the decoder fails on what it was given.
  auto drain = [&](bool* broken) {
    while (true) {
      const int rc = avcodec_receive_frame(d.codec, d.frame);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) {
        *broken = true;
        return true;
      }
      const bool written = copy.writeFrame();
      av_frame_unref(d.frame);
      if (!written) return false;
    }
  };
  while (true) {
    const int rc = av_read_frame(movie.format, d.packet);
    // An error is not the end of the file: the copy would be silently short.
    if (rc == AVERROR_EOF) break;
    if (rc < 0) return false;
    if (d.packet->stream_index == movie.stream) {
      ++packets;
      bool broken = avcodec_send_packet(d.codec, d.packet) < 0;
      if (!drain(&broken)) {
        av_packet_unref(d.packet);
        return false;
      }
      if (broken) {
        // The decoder may keep state from the failed packet; start it afresh.
        avcodec_flush_buffers(d.codec);
        if (!copy.writeSilence(d.packet, st, rate)) {
          av_packet_unref(d.packet);
          return false;
        }
      }
    }
    av_packet_unref(d.packet);
  }
  // The container's index promised packets the file does not hold: it ends early.
  if (indexed > 0 && packets < indexed) return false;
  if (avcodec_send_packet(d.codec, nullptr) < 0) return false;
  bool broken = false;
  return drain(&broken) && !broken;
}

}  // namespace

int videoAudioChannelCount(const std::string& movie) {
  Movie m;
  if (!m.open(movie) || !m.audio()) return 0;
  return std::max(0, m.audio()->ch_layout.nb_channels);
}

bool extractVideoAudio(const std::string& movie, const std::string& output) {
  Movie m;
  const bool opened = m.open(movie);
  const AVCodecParameters* par = opened ? m.audio() : nullptr;
  if (!par || par->ch_layout.nb_channels <= 0 || par->sample_rate <= 0) {
    talvenLog(TALVENLogLevel::error, "VideoAudio: keine Audiospur");
    return false;
  }
  const int channels = par->ch_layout.nb_channels;
  const int rate = par->sample_rate;
  AVStream* st = m.format->streams[m.stream];
  for (unsigned i = 0; i < m.format->nb_streams; ++i)
    if (static_cast<int>(i) != m.stream) m.format->streams[i]->discard = AVDISCARD_ALL;

  AudioFileWriteSettings settings;
  settings.container = AudioContainer::wav;
  settings.sampleRate = rate;
  settings.channelCount = channels;
  settings.bitsPerChannel = 32;
  settings.isFloat = true;
  // RF64 where the track, by its stated or estimated length, may not fit a WAV's 32-bit sizes.
  int64_t expected = statedFrames(st, rate);
  if (expected < 0 && m.format->duration > 0) expected = av_rescale(m.format->duration, rate, AV_TIME_BASE);
  if (expected < 0 || static_cast<double>(expected) * 1.05 + 48000 > static_cast<double>(audioFrameLimit(settings)))
    settings.container = AudioContainer::rf64;

  // The writer refuses a channel count it does not take before anything is
  // allocated for the stream's channels.
  auto writer = AudioFileWriter::create(output, settings);
  if (!writer) return false;
  Decoder d;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  bool ok = codec && d.packet && d.frame && (d.codec = avcodec_alloc_context3(codec)) != nullptr &&
            avcodec_parameters_to_context(d.codec, par) >= 0;
  if (ok) {
    d.codec->pkt_timebase = st->time_base;
    ok = avcodec_open2(d.codec, codec, nullptr) >= 0 && copyAudio(m, d, *writer, channels, rate);
  }
  ok = writer->close() && ok;
  if (!ok) {
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
  }
  return ok;
}
