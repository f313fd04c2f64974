// FFmpeg, loaded on first use. Linking FFmpeg directly makes every process of
// the project map its libraries and theirs (some 130 shared objects: encoders,
// TLS, network protocols) before main, although most processes never decode or
// encode through it; starting and relocating them is the larger part of a
// process start. Here the program defines the FFmpeg functions it calls: each
// resolves its library's symbol on its first call and forwards to it. The
// definitions repeat the declarations of the FFmpeg headers included below, so
// the compiler rejects any that drifts from the installed headers; the
// libraries opened are the majors those headers name.
//
// Should a library fail to load, every function of it reports failure the way
// FFmpeg does (negative error codes, null pointers), so the caller's own error
// path says that the file could not be read or written; the reason goes to
// standard error once.
//
// Once the process has begun to exit, no library is opened any more: the
// loader's finalisation has then run the destructors of the libraries FFmpeg
// shares with the program (OpenMP among them), and opening FFmpeg would run
// their constructors a second time, which aborts. A thread that first needs
// FFmpeg while the program exits finds it unavailable instead.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libavutil/timecode.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <type_traits>

namespace {

enum class Library { Format, Codec, Util, Resample, Scale };

#define TALVEN_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)

// Held while a library opens and while exit begins, so that no opening
// straddles the start of exit.
std::mutex openGate;
bool exiting = false;

void markExiting() {
  const std::lock_guard<std::mutex> lock(openGate);
  exiting = true;
}

// Handlers registered with atexit run before the loader finalises the libraries.
[[maybe_unused]] const bool exitWatched = std::atexit(markExiting) == 0;

void* openLibrary(const char* soname) {
  const std::lock_guard<std::mutex> lock(openGate);
  if (exiting) return nullptr;
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) std::fprintf(stderr, "FFmpeg is not available: %s\n", dlerror());
  return handle;
}

// Indexed by Library.
constexpr const char* kSonames[] = {
    TALVEN_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), TALVEN_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    TALVEN_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), TALVEN_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    TALVEN_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR)};

// Each library is opened once, by whichever thread asks first.
template <Library which>
void* library() {
  static void* const handle = openLibrary(kSonames[static_cast<int>(which)]);
  return handle;
}

template <Library which, typename Fn>
Fn resolve(const char* name) {
  void* handle = library<which>();
  return handle ? reinterpret_cast<Fn>(dlsym(handle, name)) : nullptr;
}

// What a function of a library that could not be loaded returns.
template <typename R>
R unavailable() {
  if constexpr (std::is_void_v<R>) return;
  else if constexpr (std::is_same_v<R, int>) return AVERROR(ENOSYS);
  else if constexpr (std::is_same_v<R, const char*>) return "";
  else return R{};
}

}  // namespace

#define FORWARD(lib, ret, name, params, args)                                  \
  extern "C" ret name params {                                                 \
    using Fn = ret(*) params;                                                  \
    static const Fn fn = resolve<Library::lib, Fn>(#name);                     \
    if (!fn) return unavailable<ret>();                                        \
    return fn args;                                                            \
  }

FORWARD(Format, int, av_find_best_stream, (AVFormatContext *ic, enum AVMediaType type, int wanted_stream_nb, int related_stream, const AVCodec **decoder_ret, int flags), (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
FORWARD(Format, int, av_interleaved_write_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
FORWARD(Format, int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
FORWARD(Format, int, av_seek_frame, (AVFormatContext *s, int stream_index, int64_t timestamp, int flags), (s, stream_index, timestamp, flags))
FORWARD(Format, uint8_t *, av_stream_get_side_data, (const AVStream *stream, enum AVPacketSideDataType type, size_t *size), (stream, type, size))
FORWARD(Format, uint8_t *, av_stream_new_side_data, (AVStream *stream, enum AVPacketSideDataType type, size_t size), (stream, type, size))
FORWARD(Format, int, av_write_trailer, (AVFormatContext *s), (s))
FORWARD(Format, AVFormatContext *, avformat_alloc_context, (void), ())
FORWARD(Format, int, avformat_alloc_output_context2, (AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename), (ctx, oformat, format_name, filename))
FORWARD(Format, void, avformat_close_input, (AVFormatContext **s), (s))
FORWARD(Format, int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options))
FORWARD(Format, void, avformat_free_context, (AVFormatContext *s), (s))
FORWARD(Format, int, avformat_index_get_entries_count, (const AVStream *st), (st))
FORWARD(Format, AVStream *, avformat_new_stream, (AVFormatContext *s, const AVCodec *c), (s, c))
FORWARD(Format, int, avformat_open_input, (AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options), (ps, url, fmt, options))
FORWARD(Format, int, avformat_query_codec, (const AVOutputFormat *ofmt, enum AVCodecID codec_id, int std_compliance), (ofmt, codec_id, std_compliance))
FORWARD(Format, int, avformat_write_header, (AVFormatContext *s, AVDictionary **options), (s, options))
FORWARD(Format, int, avio_closep, (AVIOContext **s), (s))
FORWARD(Format, int, avio_open, (AVIOContext **s, const char *url, int flags), (s, url, flags))

FORWARD(Codec, int, av_get_bits_per_sample, (enum AVCodecID codec_id), (codec_id))
FORWARD(Codec, AVPacket *, av_packet_alloc, (void), ())
FORWARD(Codec, void, av_packet_free, (AVPacket **pkt), (pkt))
FORWARD(Codec, uint8_t*, av_packet_get_side_data, (const AVPacket *pkt, enum AVPacketSideDataType type, size_t *size), (pkt, type, size))
FORWARD(Codec, void, av_packet_rescale_ts, (AVPacket *pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))
FORWARD(Codec, void, av_packet_unref, (AVPacket *pkt), (pkt))
FORWARD(Codec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
FORWARD(Codec, const AVCodecDescriptor *, avcodec_descriptor_get, (enum AVCodecID id), (id))
FORWARD(Codec, const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id))
FORWARD(Codec, const AVCodec *, avcodec_find_encoder, (enum AVCodecID id), (id))
FORWARD(Codec, const AVCodec *, avcodec_find_encoder_by_name, (const char *name), (name))
FORWARD(Codec, void, avcodec_flush_buffers, (AVCodecContext *avctx), (avctx))
FORWARD(Codec, void, avcodec_free_context, (AVCodecContext **avctx), (avctx))
FORWARD(Codec, const char *, avcodec_get_name, (enum AVCodecID id), (id))
FORWARD(Codec, int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options))
FORWARD(Codec, int, avcodec_parameters_copy, (AVCodecParameters *dst, const AVCodecParameters *src), (dst, src))
FORWARD(Codec, int, avcodec_parameters_from_context, (AVCodecParameters *par, const AVCodecContext *codec), (par, codec))
FORWARD(Codec, int, avcodec_parameters_to_context, (AVCodecContext *codec, const AVCodecParameters *par), (codec, par))
FORWARD(Codec, int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame))
FORWARD(Codec, int, avcodec_receive_packet, (AVCodecContext *avctx, AVPacket *avpkt), (avctx, avpkt))
FORWARD(Codec, int, avcodec_send_frame, (AVCodecContext *avctx, const AVFrame *frame), (avctx, frame))
FORWARD(Codec, int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt))

FORWARD(Util, AVAudioFifo *, av_audio_fifo_alloc, (enum AVSampleFormat sample_fmt, int channels, int nb_samples), (sample_fmt, channels, nb_samples))
FORWARD(Util, void, av_audio_fifo_free, (AVAudioFifo *af), (af))
FORWARD(Util, int, av_audio_fifo_read, (AVAudioFifo *af, void **data, int nb_samples), (af, data, nb_samples))
FORWARD(Util, int, av_audio_fifo_realloc, (AVAudioFifo *af, int nb_samples), (af, nb_samples))
FORWARD(Util, int, av_audio_fifo_size, (AVAudioFifo *af), (af))
FORWARD(Util, int, av_audio_fifo_write, (AVAudioFifo *af, void **data, int nb_samples), (af, data, nb_samples))
FORWARD(Util, int, av_channel_layout_copy, (AVChannelLayout *dst, const AVChannelLayout *src), (dst, src))
FORWARD(Util, void, av_channel_layout_default, (AVChannelLayout *ch_layout, int nb_channels), (ch_layout, nb_channels))
FORWARD(Util, void, av_channel_layout_uninit, (AVChannelLayout *channel_layout), (channel_layout))
FORWARD(Util, void, av_dict_free, (AVDictionary **m), (m))
FORWARD(Util, int, av_dict_set, (AVDictionary **pm, const char *key, const char *value, int flags), (pm, key, value, flags))
FORWARD(Util, AVFrame *, av_frame_alloc, (void), ())
FORWARD(Util, void, av_frame_free, (AVFrame **frame), (frame))
FORWARD(Util, int, av_frame_get_buffer, (AVFrame *frame, int align), (frame, align))
FORWARD(Util, int, av_frame_make_writable, (AVFrame *frame), (frame))
FORWARD(Util, void, av_frame_unref, (AVFrame *frame), (frame))
FORWARD(Util, void, av_freep, (void *ptr), (ptr))
FORWARD(Util, void, av_log_set_level, (int level), (level))
FORWARD(Util, int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c))
FORWARD(Util, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
FORWARD(Util, int, av_samples_alloc_array_and_samples, (uint8_t ***audio_data, int *linesize, int nb_channels, int nb_samples, enum AVSampleFormat sample_fmt, int align), (audio_data, linesize, nb_channels, nb_samples, sample_fmt, align))
FORWARD(Util, int, av_timecode_init, (AVTimecode *tc, AVRational rate, int flags, int frame_start, void *log_ctx), (tc, rate, flags, frame_start, log_ctx))
FORWARD(Util, int, av_timecode_init_from_string, (AVTimecode *tc, AVRational rate, const char *str, void *log_ctx), (tc, rate, str, log_ctx))

FORWARD(Resample, int, swr_alloc_set_opts2, (struct SwrContext **ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx))
FORWARD(Resample, int, swr_convert, (struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in , int in_count), (s, out, out_count, in, in_count))
FORWARD(Resample, void, swr_free, (struct SwrContext **s), (s))
FORWARD(Resample, int, swr_get_out_samples, (struct SwrContext *s, int in_samples), (s, in_samples))
FORWARD(Resample, int, swr_init, (struct SwrContext *s), (s))
FORWARD(Resample, int, swr_set_matrix, (struct SwrContext *s, const double *matrix, int stride), (s, matrix, stride))

FORWARD(Scale, void, sws_freeContext, (struct SwsContext *swsContext), (swsContext))
FORWARD(Scale, struct SwsContext *, sws_getCachedContext, (struct SwsContext *context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
FORWARD(Scale, int, sws_scale, (struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t *const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))

// These two fill the caller's buffer whatever happens, so they do so here too.
extern "C" int av_strerror(int errnum, char* errbuf, size_t errbuf_size) {
  using Fn = int (*)(int, char*, size_t);
  static const Fn fn = resolve<Library::Util, Fn>("av_strerror");
  if (fn) return fn(errnum, errbuf, errbuf_size);
  std::snprintf(errbuf, errbuf_size, "FFmpeg is not available (error %d)", errnum);
  return AVERROR(ENOSYS);
}

extern "C" char* av_timecode_make_string(const AVTimecode* tc, char* buf, int framenum) {
  using Fn = char* (*)(const AVTimecode*, char*, int);
  static const Fn fn = resolve<Library::Util, Fn>("av_timecode_make_string");
  if (fn) return fn(tc, buf, framenum);
  buf[0] = '\0';
  return buf;
}
