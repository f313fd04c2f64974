// The FFmpeg movie player: a decoder thread that opens the item, carries out
// seeks and, while playing, hands each picture over when its time has come on
// the media clock. The main thread only sets requests and reads the position.
#include "platform/movie_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// Demuxers allowed to open a movie: probing alone would hand an unknown file to
// every demuxer FFmpeg has, some of which follow references to other files.
constexpr const char* kMovieDemuxers = "mov,mp4,m4a,3gp,3g2,mj2";

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The open item: demuxer, decoder and converter of its first video stream.
class MovieDecoder {
 public:
  ~MovieDecoder() {
    sws_freeContext(scaler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
  }

  bool open(const std::string& path) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kMovieDemuxers, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // "file:" keeps a name such as "http:x" a plain file name.
    const std::string url = "file:" + path;
    const int rc = avformat_open_input(&format_, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) return false;
    if (avformat_find_stream_info(format_, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) return false;
    const AVStream* s = format_->streams[stream_];
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, s->codecpar) < 0) return false;
    if (avcodec_open2(codec_, decoder, nullptr) < 0) return false;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    timeBase_ = av_q2d(s->time_base);
    const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    frameDuration_ = rate.num > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25.0;
    return packet_ && frame_;
  }

  double frameDuration() const { return frameDuration_; }

  // Moves to the key frame at or before the time; the next decoded pictures
  // start there.
  void seekBefore(double time_s) {
    const auto ts = static_cast<int64_t>(std::floor(std::max(0.0, time_s) / timeBase_));
    av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec_);
    ended_ = false;
  }

  // The next picture in presentation order; false at the end of the item.
  bool next(QImage& picture, double& pts_s) {
    while (true) {
      const int got = avcodec_receive_frame(codec_, frame_);
      if (got == 0) {
        const int64_t pts = frame_->best_effort_timestamp;
        pts_s = pts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(pts) * timeBase_;
        picture = convert();
        av_frame_unref(frame_);
        return !picture.isNull();
      }
      if (got == AVERROR_EOF || ended_) return false;
      const int read = av_read_frame(format_, packet_);
      if (read < 0) {
        ended_ = true;
        avcodec_send_packet(codec_, nullptr);  // drain the frames held back
        continue;
      }
      if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
      av_packet_unref(packet_);
    }
  }

 private:
  QImage convert() {
    const int w = frame_->width, h = frame_->height;
    if (w <= 0 || h <= 0) return {};
    scaler_ = sws_getCachedContext(scaler_, w, h, static_cast<AVPixelFormat>(frame_->format), w, h,
                                   AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return {};
    QImage picture(w, h, QImage::Format_RGB32);
    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, planes, strides);
    return picture;
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int stream_ = -1;
  double timeBase_ = 1.0;
  double frameDuration_ = 1.0 / 25.0;
  bool ended_ = false;
};

class FfmpegMoviePlayer final : public MoviePlayer {
 public:
  FfmpegMoviePlayer() : thread_([this] { run(); }) {}

  ~FfmpegMoviePlayer() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void replaceItem(const QString& path) override {
    forgetPicture();
    {
      std::lock_guard lock(mutex_);
      path_ = path.toStdString();
      ++itemGeneration_;
      playing_ = false;
      valid_ = false;
      paused_s_ = 0.0;
      seekPending_ = false;
    }
    wake_.notify_all();
  }

  void play() override {
    {
      std::lock_guard lock(mutex_);
      if (playing_) return;
      playing_ = true;
      anchor_s_ = paused_s_;
      anchorWall_s_ = steadySeconds();
    }
    wake_.notify_all();
  }

  void pause() override {
    {
      std::lock_guard lock(mutex_);
      if (!playing_) return;
      paused_s_ = positionLocked();
      playing_ = false;
    }
    wake_.notify_all();
  }

  double rate() const override {
    std::lock_guard lock(mutex_);
    return playing_ ? 1.0 : 0.0;
  }

  double currentTime() const override {
    std::lock_guard lock(mutex_);
    return valid_ ? positionLocked() : kNaN;
  }

  void seek(double time_s) override {
    {
      std::lock_guard lock(mutex_);
      paused_s_ = anchor_s_ = std::max(0.0, time_s);
      anchorWall_s_ = steadySeconds();
      seekPending_ = true;
      ++seekGeneration_;
    }
    wake_.notify_all();
  }

 private:
  double positionLocked() const {
    if (!playing_) return paused_s_;
    return std::min(anchor_s_ + (steadySeconds() - anchorWall_s_), end_s_);
  }

  // Hands the picture to the main thread; one of an item replaced meanwhile is dropped.
  void show(const QImage& picture, double pts_s, uint64_t item) {
    QMetaObject::invokeMethod(
        this,
        [this, picture, pts_s, item] {
          {
            std::lock_guard lock(mutex_);
            if (item != itemGeneration_) return;
          }
          present(picture, pts_s);
        },
        Qt::QueuedConnection);
  }

  // At the item's end the player pauses on its end position.
  void endReachedLocked() {
    playing_ = false;
    paused_s_ = end_s_;
  }

  void run() {
    std::unique_ptr<MovieDecoder> decoder;
    uint64_t item = 0;
    QImage held;  // decoded ahead while playing, shown when its time comes
    double held_s = kNaN;
    bool ended = false;
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (item != itemGeneration_) {
        item = itemGeneration_;
        const std::string path = path_;
        held = {};
        held_s = kNaN;
        ended = false;
        lock.unlock();
        decoder.reset();
        if (!path.empty()) {
          decoder = std::make_unique<MovieDecoder>();
          if (!decoder->open(path)) decoder.reset();
        }
        lock.lock();
        if (item != itemGeneration_) continue;
        if (decoder) {
          valid_ = true;
          end_s_ = std::numeric_limits<double>::infinity();
          if (!seekPending_) {
            seekPending_ = true;  // show the first picture
            ++seekGeneration_;
          }
        }
        continue;
      }
      if (decoder && seekPending_) {
        seekPending_ = false;
        const uint64_t generation = seekGeneration_;
        const double target = paused_s_;
        lock.unlock();
        QImage picture, last;
        double pts = kNaN, last_s = kNaN;
        decoder->seekBefore(target);
        const double half = decoder->frameDuration() * 0.5;
        // The picture that covers the target: the first whose span reaches past it.
        while (decoder->next(picture, pts)) {
          last = picture;
          last_s = pts;
          if (pts + 2.0 * half > target + 1e-9) break;
        }
        const bool atEnd = last.isNull() || !(last_s + 2.0 * half > target + 1e-9);
        lock.lock();
        if (generation != seekGeneration_ || item != itemGeneration_) continue;
        held = {};
        held_s = last_s;
        ended = atEnd;
        if (atEnd && !last.isNull()) end_s_ = last_s + 2.0 * half;
        if (!last.isNull()) show(last, last_s, item);
        continue;
      }
      if (decoder && playing_) {
        if (ended) {
          endReachedLocked();
          continue;
        }
        if (held.isNull()) {
          const uint64_t generation = seekGeneration_;
          lock.unlock();
          double pts = kNaN;
          const bool got = decoder->next(held, pts);
          const double span = decoder->frameDuration();
          lock.lock();
          if (generation != seekGeneration_ || item != itemGeneration_) {
            held = {};
            continue;
          }
          if (!got) {
            held = {};
            ended = true;
            end_s_ = std::isnan(held_s) ? paused_s_ : held_s + span;
            continue;
          }
          held_s = pts;
        }
        const double due = anchorWall_s_ + (held_s - anchor_s_);
        const double wait = due - steadySeconds();
        if (wait > 0.0) {
          wake_.wait_for(lock, std::chrono::duration<double>(wait));
          continue;  // a request may have arrived; check again
        }
        show(held, held_s, item);
        held = {};
        continue;
      }
      wake_.wait(lock);
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  // Requests and position, guarded by mutex_.
  std::string path_;
  uint64_t itemGeneration_ = 0;
  uint64_t seekGeneration_ = 0;
  bool seekPending_ = false;
  bool playing_ = false;
  bool valid_ = false;
  bool quit_ = false;
  double paused_s_ = 0.0;      // the position while paused
  double anchor_s_ = 0.0;      // the position at anchorWall_s_ while playing
  double anchorWall_s_ = 0.0;  // steady clock, seconds
  double end_s_ = std::numeric_limits<double>::infinity();  // where the item ends, once known
  std::thread thread_;  // last: starts once everything above is set up
};

}  // namespace

std::unique_ptr<MoviePlayer> makeMoviePlayer() { return std::make_unique<FfmpegMoviePlayer>(); }
