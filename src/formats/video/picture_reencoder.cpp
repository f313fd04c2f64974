/*
 * Decodes the first picture track of a movie and encodes it again as H.264 through one chain of
 * decoder, optional scaler and encoder. reencodePictureToMP4 drives it: it reads packets and hands
 * those of the picture to push, which sends them to the decoder and lets encodeDecoded take the
 * frames out; the encoder's packets reach the output file through the write callback. Scaler and
 * frames live in the object and serve one picture after another. The last packet must be followed
 * by a push with null, as decoder and encoder can both hold pictures back until then.
 */
#include "formats/video/picture_reencoder.h"

#include "core/jobs.h"
#include "formats/video/movie_output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

std::unique_ptr<TALVENPictureReencoder> TALVENPictureReencoder::open(const AVStream* source,
                                                                     const AVOutputFormat* format,
                                                                     std::string* error) {
  // The constructor is private, which rules out std::make_unique. From here on an early return
  // destroys the half-built object, and its destructor frees whatever was allocated so far.
  std::unique_ptr<TALVENPictureReencoder> r(new TALVENPictureReencoder());
  const AVCodecParameters* p = source->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(p->codec_id);
  r->decoder_ = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  if (!r->decoder_ || avcodec_parameters_to_context(r->decoder_, p) < 0) {
    *error = "kein Decoder fuer " + std::string(avcodec_get_name(p->codec_id));
    return nullptr;
  }
  // Gives the decoder the unit of the packet times. The encoder is opened with the same time base,
  // which is why encodeDecoded passes the times on without rescaling.
  r->decoder_->pkt_timebase = source->time_base;
  if (const int opened = avcodec_open2(r->decoder_, decoder, nullptr); opened < 0) {
    *error = avErrorText(opened);
    return nullptr;
  }
  // 4:2:0 plays everywhere; a picture of odd width or height cannot be
  // subsampled that way and keeps its chroma whole.
  const AVPixelFormat pixels = (p->width % 2 || p->height % 2) ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
  // An unknown average rate has a numerator of 0; the stream's base rate takes its place then.
  const AVRational rate = source->avg_frame_rate.num > 0 ? source->avg_frame_rate : source->r_frame_rate;
  if (!r->encoder_.open(p->width, p->height, pixels, source->time_base, rate, format)) {
    *error = "H.264-Encoder nicht erzeugbar";
    return nullptr;
  }
  r->decoded_ = av_frame_alloc();
  r->converted_ = av_frame_alloc();
  if (!r->decoded_ || !r->converted_) {
    *error = "kein Speicher";
    return nullptr;
  }
  return r;
}

// Each of these calls accepts null, so an object that open gave up halfway is released the same
// way as a complete one.
TALVENPictureReencoder::~TALVENPictureReencoder() {
  avcodec_free_context(&decoder_);
  sws_freeContext(scaler_);
  av_frame_free(&decoded_);
  av_frame_free(&converted_);
}

// Takes out all frames that are ready after each packet, so the decoder has room for the next one.
// Once the end has been pushed, further calls do nothing and return 0.
int TALVENPictureReencoder::push(const AVPacket* packet, const std::function<int(AVPacket*)>& write) {
  if (ended_) return 0;
  // A packet without a duration lasts one frame, so that the last picture
  // keeps its time in the file.
  const AVCodecContext* codec = encoder_.codec();
  // One frame in the encoder's time base: at 25 fps and a base of 1/12800 it is 512 ticks. Without
  // a known rate it is 0.
  const int64_t frame = codec->framerate.num > 0 ? av_rescale_q(1, av_inv_q(codec->framerate), codec->time_base) : 0;
  const auto timed = [&](AVPacket* made) {
    if (made->duration <= 0) made->duration = frame;
    return write(made);
  };
  if (const int sent = avcodec_send_packet(decoder_, packet); sent < 0 && sent != AVERROR_EOF) return sent;
  if (const int made = encodeDecoded(timed); made < 0) return made;
  if (packet) return 0;
  // The encoder is flushed only after the decoder's last frames have gone into it; the other way
  // round those pictures would come too late to be encoded.
  ended_ = true;
  return encoder_.encode(nullptr, timed);
}

int TALVENPictureReencoder::encodeDecoded(const std::function<int(AVPacket*)>& write) {
  const AVCodecContext* codec = encoder_.codec();
  for (;;) {
    // EAGAIN means the decoder wants another packet, EOF that it is drained; both end the loop as
    // a success.
    const int got = avcodec_receive_frame(decoder_, decoded_);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return 0;
    if (got < 0) return got;
    AVFrame* frame = decoded_;
    if (decoded_->format != codec->pix_fmt || decoded_->width != codec->width || decoded_->height != codec->height) {
      // Keeps the scaler while sizes and formats stay the same and builds a new one when the
      // source changes them in mid-stream.
      scaler_ = sws_getCachedContext(scaler_, decoded_->width, decoded_->height,
                                     static_cast<AVPixelFormat>(decoded_->format), codec->width, codec->height,
                                     codec->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (!scaler_) return AVERROR(EINVAL);
      // Each picture gets a new buffer, because the encoder may still hold a reference to the
      // previous one. The unref also resets format and size, so they are set again.
      av_frame_unref(converted_);
      converted_->format = codec->pix_fmt;
      converted_->width = codec->width;
      converted_->height = codec->height;
      if (const int made = av_frame_get_buffer(converted_, 0); made < 0) return made;
      sws_scale(scaler_, decoded_->data, decoded_->linesize, 0, decoded_->height, converted_->data,
                converted_->linesize);
      frame = converted_;
    }
    // The picture keeps its place in time; the encoder chooses its own frame types.
    frame->pts = decoded_->best_effort_timestamp;
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    const int encoded = encoder_.encode(frame, write);
    av_frame_unref(decoded_);
    if (encoded < 0) return encoded;
  }
}

bool reencodePictureToMP4(const std::string& movie, const std::string& destination, std::string* error) {
  // Declared first and so destroyed last: `source` points into this context.
  struct Input {
    AVFormatContext* format = nullptr;
    ~Input() { avformat_close_input(&format); }
  } in;
  if (avformat_open_input(&in.format, movie.c_str(), nullptr, nullptr) != 0 ||
      avformat_find_stream_info(in.format, nullptr) < 0)
    return (*error = "Bildspur nicht lesbar"), false;
  const int index = firstPictureStream(in.format);
  if (index < 0) return (*error = "keine Bildspur"), false;
  const AVStream* source = in.format->streams[index];
  const auto out = TALVENMovieOutput::create(destination, error);
  if (!out) return false;
  const auto reencoder = TALVENPictureReencoder::open(source, out->context()->oformat, error);
  if (!reencoder) return false;
  AVStream* picture = out->addStream(reencoder->encoder(), source);
  if (!picture) return (*error = "Bildspur nicht anlegbar"), false;
  if (const int begun = out->begin(); begun < 0) return (*error = avErrorText(begun)), false;
  const AVRational base = reencoder->encoder()->time_base;
  const auto write = [&](AVPacket* packet) { return out->write(packet, picture, base.num, base.den); };
  AVPacket* packet = av_packet_alloc();
  struct Release {
    AVPacket*& p;
    ~Release() { av_packet_free(&p); }
  } release{packet};
  if (!packet) return (*error = "kein Speicher"), false;
  for (;;) {
    // An empty error text is how the caller tells a cancel from a failure.
    if (jobCancelRequested.load(std::memory_order_relaxed)) return error->clear(), false;
    const int read = av_read_frame(in.format, packet);
    if (read == AVERROR_EOF) break;
    if (read < 0) return (*error = avErrorText(read)), false;
    const int pushed = packet->stream_index == index ? reencoder->push(packet, write) : 0;
    // Released before the result is looked at, so a failed push leaves no packet data behind
    // either.
    av_packet_unref(packet);
    if (pushed < 0) return (*error = avErrorText(pushed)), false;
  }
  // Must come before finish, since it still writes the pictures held back in decoder and encoder.
  if (const int flushed = reencoder->push(nullptr, write); flushed < 0) return (*error = avErrorText(flushed)), false;
  if (const int finished = out->finish(); finished < 0) return (*error = avErrorText(finished)), false;
  return true;
}
