/*
 * Joins a movie's picture with a separate sound file into one MP4, or writes the sound alone when
 * no movie is named. The offset is first turned into a placement: where the sound starts in the
 * movie, where reading begins and how long it lasts. The picture's packets are copied, or
 * re-encoded if MP4 cannot hold their codec, and they drive the loop: before each one the sound
 * encoder is stepped up to its time. The rest of the sound follows, and the output is finished
 * last.
 */
#include "formats/video/mux_video_audio.h"

#include "core/jobs.h"
#include "core/log.h"
#include "core/number_text.h"
#include "formats/video/movie_output.h"
#include "formats/video/picture_reencoder.h"
#include "platform/audio_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

constexpr int kOutputRate = 48000;
constexpr int kMaxAACChannels = 8;
constexpr int64_t kReadFrames = 8192;

bool videoMuxFail(const std::string& line) {
  talvenLog(TALVENLogLevel::error, "Video: " + line);
  return false;
}

std::string videoMuxFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Rounds to 1/600 s: 1.001 s is 600.6 steps, so it becomes 601/600 s.
double onGrid(double seconds) { return std::round(seconds * 600) / 600; }

struct Input {
  AVFormatContext* format = nullptr;
  ~Input() { avformat_close_input(&format); }
};

// The sound of the movie: the file read from its start, resampled to 48 kHz,
// encoded frame by frame with presentation times from `firstSample` on, and
// ended after `samples` output samples.
struct SoundEncoder {
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // Belongs to the output's muxer context and is not freed here, unlike the pointers above.
  AVStream* stream = nullptr;
  std::unique_ptr<AudioFileReader> reader;
  std::vector<std::vector<float>> planes;
  // Both count 48 kHz output samples on the movie's timeline, so they already contain the delay
  // before the sound.
  int64_t nextPts = 0, endPts = 0;
  // sourceDone means the reader is at its end and the resampler has been drained; flushed means
  // the encoder has been sent its end, or that there is no sound at all.
  bool sourceDone = false, flushed = false;

  ~SoundEncoder() {
    avcodec_free_context(&codec);
    swr_free(&resampler);
    if (fifo) av_audio_fifo_free(fifo);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

  // Seconds of the next frame the encoder takes; past the end once flushed.
  double time() const { return flushed ? INFINITY : static_cast<double>(nextPts) / kOutputRate; }

  // Fills the FIFO with at least one encoder frame (or all that is left).
  bool fill(std::string* error) {
    const int size = codec->frame_size > 0 ? codec->frame_size : 1024;
    std::vector<float*> in;
    for (auto& p : planes) in.push_back(p.data());
    while (!sourceDone && av_audio_fifo_size(fifo) < size) {
      const int64_t got = reader->read(in.data(), kReadFrames);
      if (got < 0) {
        *error = reader->readError();
        return false;
      }
      std::vector<uint8_t*> out(static_cast<size_t>(codec->ch_layout.nb_channels));
      // An upper bound that includes what the resampler still holds: 8192 frames at 44.1 kHz come
      // to about 8916 at 48 kHz.
      const int room = swr_get_out_samples(resampler, static_cast<int>(got));
      if (room <= 0) {  // nothing held back and nothing new: the end
        sourceDone = got == 0;
        if (sourceDone) break;
        continue;
      }
      if (av_audio_fifo_realloc(fifo, av_audio_fifo_size(fifo) + room) < 0) {
        *error = "kein Speicher";
        return false;
      }
      // Each buffer has room for all channels at 4 bytes a sample, since an interleaved sample
      // format puts everything into the first buffer, while a planar one uses one buffer per
      // channel.
      std::vector<std::vector<uint8_t>> converted(out.size(), std::vector<uint8_t>(static_cast<size_t>(room) * 4 * out.size()));
      for (size_t c = 0; c < out.size(); ++c) out[c] = converted[c].data();
      std::vector<const uint8_t*> source;
      for (float* plane : in) source.push_back(reinterpret_cast<const uint8_t*>(plane));
      const int made =
          swr_convert(resampler, out.data(), room, got > 0 ? source.data() : nullptr, static_cast<int>(got));
      if (made < 0) {
        *error = avErrorText(made);
        return false;
      }
      av_audio_fifo_write(fifo, reinterpret_cast<void**>(out.data()), made);
      if (got == 0) sourceDone = true;
    }
    return true;
  }

  // Encodes the next frame (the end once every sample is in) and hands each
  // packet to `write`; false on a failure.
  template <typename Write>
  bool step(Write&& write, std::string* error) {
    if (flushed) return true;
    const int size = codec->frame_size > 0 ? codec->frame_size : 1024;
    if (!fill(error)) return false;
    const int64_t left = endPts - nextPts;
    // The three limits are a full frame, what the FIFO holds and what remains up to endPts: with
    // 500 samples remaining, an encoder with 1024-sample frames gets a last frame of 500. Since
    // fill() succeeds with less than a full frame only at the end of the source, a short frame is
    // the last one with samples. Zero means the sound is over and leads to the flush.
    const int n = static_cast<int>(std::min<int64_t>({size, av_audio_fifo_size(fifo), left}));
    int sent = 0;
    if (n > 0) {
      // Lets go of the previous frame's buffer, which the encoder may still reference, and clears
      // the fields, so each is set again below.
      av_frame_unref(frame);
      frame->nb_samples = n;
      frame->format = codec->sample_fmt;
      frame->sample_rate = kOutputRate;
      av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
      if (const int got = av_frame_get_buffer(frame, 0); got < 0) return (*error = avErrorText(got)), false;
      av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), n);
      frame->pts = nextPts;
      nextPts += n;
      sent = avcodec_send_frame(codec, frame);
    } else {
      // A null frame starts draining; the loop below then runs until AVERROR_EOF and writes the
      // packets still held back.
      sent = avcodec_send_frame(codec, nullptr);
      flushed = true;
    }
    if (sent < 0) return (*error = avErrorText(sent)), false;
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return (*error = avErrorText(got)), false;
      if (const int written = write(packet); written < 0) return (*error = avErrorText(written)), false;
    }
  }
};

// Opens the encoder for the sound's channels and rate; empty text on success.
std::string openSound(SoundEncoder& s, AVFormatContext* out, int channels, double sourceRate) {
  const bool opus = channels > kMaxAACChannels;
  // Up to 8 channels use AAC; 9 or more need libopus, and an FFmpeg built without it ends the
  // attempt here.
  const AVCodec* codec = opus ? avcodec_find_encoder_by_name("libopus") : avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return opus ? "kein Opus-Encoder" : "kein AAC-Encoder";
  s.codec = avcodec_alloc_context3(codec);
  if (!s.codec) return "kein Encoder";
  s.codec->sample_rate = kOutputRate;
  s.codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  // 64 kbit/s a channel: 128,000 for stereo, 768,000 for 12 channels.
  s.codec->bit_rate = 64000LL * channels;
  s.codec->time_base = AVRational{1, kOutputRate};
  AVDictionary* options = nullptr;
  if (opus) {
    // Opus carries more than eight channels only as independent streams.
    av_channel_layout_uninit(&s.codec->ch_layout);
    s.codec->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    s.codec->ch_layout.nb_channels = channels;
    av_dict_set(&options, "mapping_family", "255", 0);
  } else {
    av_channel_layout_default(&s.codec->ch_layout, channels);
  }
  if (out->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Lets the muxer accept streams it treats as experimental; it has to be set before the header is
  // written.
  if (opus) out->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  const int opened = avcodec_open2(s.codec, codec, &options);
  av_dict_free(&options);
  if (opened < 0) return avErrorText(opened);

  AVChannelLayout layout{};
  av_channel_layout_default(&layout, channels);
  // Input and output share one layout, so this changes rate and sample format and mixes no
  // channels.
  const int made = swr_alloc_set_opts2(&s.resampler, &layout, s.codec->sample_fmt, kOutputRate, &layout,
                                       AV_SAMPLE_FMT_FLTP, static_cast<int>(std::lround(sourceRate)), 0, nullptr);
  av_channel_layout_uninit(&layout);
  if (made < 0 || swr_init(s.resampler) < 0) return "Resampler nicht erzeugbar";
  s.fifo = av_audio_fifo_alloc(s.codec->sample_fmt, channels, 4096);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (!s.fifo || !s.frame || !s.packet) return "kein Speicher";
  s.planes.assign(static_cast<size_t>(channels), std::vector<float>(kReadFrames));
  return {};
}

}  // namespace

TALVENAudioPlacement videoAudioPlacement(double offset_s, double movie_s, double audio_s) {
  TALVENAudioPlacement p;
  const double offset = onGrid(offset_s);
  p.insertAt = offset > 0 ? offset : 0;
  p.sourceStart = offset < 0 ? -offset : 0;
  // A delay of 2.5 s with a 10 s movie and 20 s of sound gives min(7.5, 20) = 7.5 s. An offset of
  // −3 s with the same movie and 8 s of sound skips the first 3 s and gives min(10, 5) = 5 s. A
  // delay of 12 s gives −2, which the caller takes as no sound.
  p.duration = std::min(onGrid(movie_s) - p.insertAt, onGrid(audio_s) - p.sourceStart);
  return p;
}

bool muxVideoAudio(const std::string& movie, const std::string& audio, const std::string& destination,
                   const TALVENProgress& progress, double offset_s) {
  Input in;
  int video = -1;
  const bool withPicture = !movie.empty();
  if (withPicture && avformat_open_input(&in.format, movie.c_str(), nullptr, nullptr) == 0 &&
      avformat_find_stream_info(in.format, nullptr) >= 0)
    video = firstPictureStream(in.format);
  if (withPicture && video < 0) return videoMuxFail("keine Bildspur in " + videoMuxFileName(movie));
  std::string readError;
  std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(audio, &readError);
  if (!reader || reader->channelCount() < 1) return videoMuxFail("keine Tonspur in " + videoMuxFileName(audio));

  AVStream* source = withPicture ? in.format->streams[video] : nullptr;
  const double audioSeconds = static_cast<double>(reader->length()) / reader->sampleRate();
  // Without a picture the sound plays whole, after its delay.
  const double movieSeconds = !source ? std::max(offset_s, 0.0) + audioSeconds
                              : source->duration != AV_NOPTS_VALUE
                                  ? static_cast<double>(source->duration) * av_q2d(source->time_base)
                                  : static_cast<double>(in.format->duration) / AV_TIME_BASE;
  const TALVENAudioPlacement place = videoAudioPlacement(offset_s, movieSeconds, audioSeconds);
  // With a picture this is no failure: the movie is still written, without sound.
  if (!(place.duration > 0))
    talvenLog(TALVENLogLevel::error, "Video: Offset schiebt den Ton komplett aus dem Bild");

  std::string error;
  const auto out = TALVENMovieOutput::create(destination, &error);
  if (!out) return videoMuxFail(error);
  AVStream* picture = nullptr;
  // A picture MP4 cannot carry as it is becomes H.264 on the way.
  std::unique_ptr<TALVENPictureReencoder> reencoder;
  // Any answer but 1, so also a codec the muxer cannot judge, leads to re-encoding.
  if (source && avformat_query_codec(out->context()->oformat, source->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
    reencoder = TALVENPictureReencoder::open(source, out->context()->oformat, &error);
    if (!reencoder)
      return videoMuxFail("Bildformat " + std::string(avcodec_get_name(source->codecpar->codec_id)) + " nicht umwandelbar: " +
                  error);
    picture = out->addStream(reencoder->encoder(), source);
    if (!picture) return videoMuxFail("Bildspur nicht anlegbar");
  } else if (source) {
    picture = out->addCopiedStream(source);
    if (!picture) return videoMuxFail("Bildspur nicht kopierbar");
  }

  SoundEncoder sound;
  if (place.duration > 0) {
    if (std::string why = openSound(sound, out->context(), reader->channelCount(), reader->sampleRate()); !why.empty())
      return videoMuxFail(why);
    sound.stream = out->addStream(sound.codec);
    if (!sound.stream) return videoMuxFail("Tonspur nicht anlegbar");
    // Seeking counts frames at the file's own rate: a start of 3 s at 44.1 kHz is frame 132,300.
    if (!reader->seek(static_cast<int64_t>(std::llround(place.sourceStart * reader->sampleRate()))))
      return videoMuxFail("keine Tonspur in " + videoMuxFileName(audio));
    // From here on reader is null, so its rate and channel count are read above.
    sound.reader = std::move(reader);
    // A delay is a late first timestamp, not encoded silence: 2.5 s starts at 120,000, and 7.5 s
    // of sound then end at 480,000.
    sound.nextPts = std::llround(place.insertAt * kOutputRate);
    sound.endPts = sound.nextPts + std::llround(place.duration * kOutputRate);
  } else {
    // Makes time() infinite, so both sound loops below are skipped and the unopened encoder is not
    // touched.
    sound.flushed = true;
  }
  if (const int begun = out->begin(); begun < 0) return videoMuxFail(avErrorText(begun));

  const auto writeSound = [&](AVPacket* packet) {
    return out->write(packet, sound.stream, sound.codec->time_base.num, sound.codec->time_base.den);
  };
  const auto writeEncoded = [&](AVPacket* made) {
    return out->write(made, picture, reencoder->encoder()->time_base.num, reencoder->encoder()->time_base.den);
  };
  // A packet of the source: copied as it is, or decoded and encoded anew.
  const auto writePicture = [&](AVPacket* read) {
    if (reencoder) return reencoder->push(read, writeEncoded);
    return out->write(read, picture, source->time_base.num, source->time_base.den);
  };
  AVPacket* packet = av_packet_alloc();
  if (!packet) return videoMuxFail("kein Speicher");
  struct Release {
    AVPacket*& p;
    ~Release() { av_packet_free(&p); }
  } release{packet};
  double lastReport = 0;
  for (;;) {
    if (jobCancelRequested.load(std::memory_order_relaxed)) return videoMuxFail("abgebrochen");
    if (!source) break;
    const int read = av_read_frame(in.format, packet);
    if (read == AVERROR_EOF) break;
    if (read < 0) return videoMuxFail(avErrorText(read));
    if (packet->stream_index != video) {
      av_packet_unref(packet);
      continue;
    }
    // The decoding time rises from packet to packet, whereas presentation times jump back and
    // forth when frames are reordered.
    const int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    // A dts of 180,000 in a 1/90,000 base is 2 s, so sound frames that begin at or before 2 s are
    // written first.
    const double at = dts == AV_NOPTS_VALUE ? 0 : static_cast<double>(dts) * av_q2d(source->time_base);
    // The sound up to the picture's time goes in first, so both stay interleaved.
    while (sound.time() <= at)
      if (!sound.step(writeSound, &error)) return videoMuxFail(error);
    if (const int written = writePicture(packet); written < 0) return videoMuxFail(avErrorText(written));
    av_packet_unref(packet);
    if (progress && movieSeconds > 0 && at - lastReport >= 1.0) {
      lastReport = at;
      progress(std::clamp(at / movieSeconds, 0.0, 1.0));
    }
  }
  // A null packet marks the end for the re-encoder, whose remaining packets must be written before
  // finish().
  if (reencoder)
    if (const int flushed = reencoder->push(nullptr, writeEncoded); flushed < 0) return videoMuxFail(avErrorText(flushed));
  while (!sound.flushed) {
    // Without a picture this loop does all the encoding, so the cancel is checked before each
    // sound frame.
    if (!source && jobCancelRequested.load(std::memory_order_relaxed)) return videoMuxFail("abgebrochen");
    if (!sound.step(writeSound, &error)) return videoMuxFail(error);
  }
  if (const int finished = out->finish(); finished < 0) return videoMuxFail(avErrorText(finished));
  if (progress) progress(1.0);
  talvenLog(TALVENLogLevel::info, formatC("Video: %s — %.1fs", videoMuxFileName(destination).c_str(), movieSeconds));
  return true;
}
