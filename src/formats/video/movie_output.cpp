/*
 * Builds an MP4 through libavformat in a temporary file and renames it onto the destination at the
 * end. The order is create(), the streams, begin(), the packets, finish(): the header written by
 * begin() describes the streams, so they must exist by then, and packets can follow only after it.
 * The muxer context owns the streams, so their pointers last as long as the object. Two flags tell
 * the destructor whether a file is left to close and to delete.
 */
#include "formats/video/movie_output.h"

#include "formats/iamf/work_folder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

std::string avErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

int firstPictureStream(const AVFormatContext* format) {
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* st = format->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<TALVENMovieOutput> TALVENMovieOutput::create(const std::string& destination, std::string* error) {
  std::unique_ptr<TALVENMovieOutput> out(new TALVENMovieOutput());
  const fs::path target(destination);
  out->destination_ = destination;
  // The same folder keeps the final rename within one file system, and the fresh id keeps two
  // renders to one destination apart.
  out->temporary_ = (target.parent_path() / ("." + target.filename().string() + "." + freshUUIDText() + ".part")).string();
  // The format is named outright because the .part ending tells libavformat nothing.
  const int made = avformat_alloc_output_context2(&out->format_, nullptr, "mp4", out->temporary_.c_str());
  if (made < 0 || !out->format_) {
    if (error) *error = avErrorText(made);
    return nullptr;
  }
  return out;
}

TALVENMovieOutput::~TALVENMovieOutput() {
  if (format_) {
    if (open_) avio_closep(&format_->pb);
    avformat_free_context(format_);
  }
  if (!done_) {
    std::error_code ignored;
    fs::remove(temporary_, ignored);
  }
}

namespace {

// The frame rate and the side data (such as the display matrix that turns the
// picture) of the source stream.
void keepFromSource(AVStream* stream, const AVStream* source) {
  stream->avg_frame_rate = source->avg_frame_rate;
  for (int i = 0; i < source->nb_side_data; ++i) {
    const AVPacketSideData& data = source->side_data[i];
    if (uint8_t* copy = av_stream_new_side_data(stream, data.type, data.size)) std::memcpy(copy, data.data, data.size);
  }
}

}  // namespace

AVStream* TALVENMovieOutput::addStream(const AVCodecContext* encoder, const AVStream* source) {
  AVStream* stream = avformat_new_stream(format_, nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0) return nullptr;
  stream->time_base = encoder->time_base;
  if (source) keepFromSource(stream, source);
  return stream;
}

AVStream* TALVENMovieOutput::addCopiedStream(const AVStream* source) {
  AVStream* stream = avformat_new_stream(format_, nullptr);
  if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0) return nullptr;
  stream->codecpar->codec_tag = 0;  // the tag of the source's container may not suit MP4
  stream->time_base = source->time_base;
  keepFromSource(stream, source);
  return stream;
}

int TALVENMovieOutput::begin() {
  if (const int opened = avio_open(&format_->pb, temporary_.c_str(), AVIO_FLAG_WRITE); opened < 0) return opened;
  open_ = true;
  AVDictionary* options = nullptr;
  // Has the trailer step move the index to the front, which takes a second pass over the written
  // file.
  av_dict_set(&options, "movflags", "+faststart", 0);
  const int written = avformat_write_header(format_, &options);
  av_dict_free(&options);
  return written < 0 ? written : 0;
}

int TALVENMovieOutput::write(AVPacket* packet, AVStream* stream, int fromNum, int fromDen) {
  // The stream's base is read here, after begin(), since writing the header may change it. With a
  // base of 1/600, time 2 in 1/1 becomes 1200.
  av_packet_rescale_ts(packet, AVRational{fromNum, fromDen}, stream->time_base);
  packet->stream_index = stream->index;
  // Takes over the packet's reference and leaves the packet blank, so a caller can reuse it.
  return av_interleaved_write_frame(format_, packet);
}

int TALVENMovieOutput::finish() {
  if (const int trailer = av_write_trailer(format_); trailer < 0) return trailer;
  if (const int closed = avio_closep(&format_->pb); closed < 0) return closed;
  open_ = false;
  std::error_code ec;
  // Comes after the close, so that a complete file replaces the older one; done_ then keeps the
  // destructor from deleting anything.
  fs::rename(temporary_, destination_, ec);
  if (ec) return AVERROR(ec.value());
  done_ = true;
  return 0;
}
