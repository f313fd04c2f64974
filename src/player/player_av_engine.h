#pragma once
// The play tab's media player: one item (a plain audio file or a movie whose
// sound has at most two channels) decoded on a thread of its own into a
// lock-free ring, played on an output stream of its own (JACK first, the null
// device without one) at the volume it is given, with the peak levels of
// every rendered block in avPeakLevels. A movie's pictures follow the sound's
// clock within a picture frame. Main thread, except renderAudio, which runs on
// the stream's render thread.
#include "analysis/ab_player.h"
#include "platform/audio_output.h"
#include "platform/movie_player.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PlayerAVEngine final : public QObject, private AudioRenderCallback {
  Q_OBJECT
 public:
  // The output's rate, frames per second: every item is converted to it.
  static constexpr int kRate = 48000;

  // The play tab's engine on the system's audio APIs, made on first use.
  static PlayerAVEngine& shared();
  // Pauses the shared engine: its stop action under the owner "av".
  static void pauseShared();

  explicit PlayerAVEngine(TLVABOutput output, QObject* parent = nullptr);
  ~PlayerAVEngine() override;

  // Called on the main thread when the item played to its end.
  std::function<void()> onEnded;
  // Receives the channel count of the item's first audio stream, on the main
  // thread after load returned; never for an item without sound.
  std::function<void(int channels)> onChannels;

  // The file becomes the item, paused at its start, peaks 0; the caller starts
  // it. An empty path leaves the engine without an item and its stream closed.
  // A file that cannot be played stays silent and never ends.
  void load(const QString& path);
  void play();
  void pause();
  // Pauses and lets go of the item.
  void stop();
  // 1 while playing, else 0.
  double rate() const { return playing_.load(std::memory_order_relaxed) ? 1.0 : 0.0; }
  // Seeks to duration × fraction seconds exactly; nothing without an item or a
  // duration that is finite and above 0.
  void seek(double fraction);
  // Seconds of the item, once known and finite above 0; else 0.
  double duration() const;
  // The position of the sound heard, seconds; the target of a seek at once.
  double currentTime() const;
  // Linear gain of what plays; a change ramps over the next block.
  void setVolume(float gain) { volume_.store(gain, std::memory_order_relaxed); }
  float volume() const { return volume_.load(std::memory_order_relaxed); }

  bool hasItem() const { return !path_.isEmpty(); }
  // The item's pictures (none for a file without a picture).
  MoviePlayer& movie() { return *movie_; }
  // The stream while an item is loaded, else null.
  AudioOutput* output() const { return output_.get(); }

 Q_SIGNALS:
  void itemChanged();

 private:
  struct Request {
    uint64_t serial = 0;
    bool open = false;
    std::string path;
    double time_s = 0.0;
  };
  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override;
  void takeEpoch() noexcept;
  void request(Request request);
  void decodeLoop();
  void follow();
  bool startOutput();

  TLVABOutput outputSpec_;
  std::unique_ptr<AudioOutput> output_;
  std::unique_ptr<MoviePlayer> movie_;
  bool movieOpen_ = false;
  QTimer follower_;  // 1/30 s while an item is loaded: end, picture
  QString path_;
  uint64_t serial_ = 0;      // the last load or seek asked for (main thread)
  uint64_t loadSerial_ = 0;  // the load of the current item
  double pendingTime_ = 0.0;  // where the last request puts the sound
  bool endReported_ = false;

  // Decoder thread requests, guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable wake_;
  Request next_;
  bool quit_ = false;

  // The ring of interleaved stereo frames. Writer of writeAt_: decoder thread;
  // of readAt_: render thread; both only grow.
  std::vector<float> ring_;
  std::atomic<int64_t> writeAt_{0};
  std::atomic<int64_t> readAt_{0};
  // Each load or seek starts an epoch: where its frames begin in the ring and
  // the item time of the first. Writer: decoder thread; reader: render thread.
  std::atomic<uint64_t> epoch_{0};
  std::atomic<int64_t> epochStart_{0};
  std::atomic<double> epochTime_{0.0};
  std::atomic<int64_t> endAt_{-1};  // ring index after the item's last frame; -1 not reached
  // The item's length and the load it belongs to. Writer: decoder; reader: main.
  std::atomic<double> duration_{0.0};
  std::atomic<uint64_t> durationSerial_{0};

  // Writer: main; reader: render. The stream plays only the epoch of the last
  // load or seek asked for (silence until the decoder has started it).
  std::atomic<bool> playing_{false};
  std::atomic<uint64_t> wanted_{0};
  std::atomic<float> volume_{1.0f};
  // Render thread only.
  uint64_t seenEpoch_ = 0;
  int64_t consumed_ = 0;
  float gainNow_ = 1.0f;
  std::vector<float> block_;  // one block read from the ring
  // The clock: item time at the last block's start, that block's frames and
  // when it ran (steady clock), under a sequence count that is odd while they
  // change. Writer: render; reader: main.
  void publishClock(double time_s, int64_t frames) noexcept;
  std::atomic<uint64_t> clockSeq_{0};
  std::atomic<uint64_t> clockEpoch_{0};
  std::atomic<double> clockTime_{0.0};
  std::atomic<int64_t> clockFrames_{0};
  std::atomic<int64_t> clockWall_ns_{0};
  std::atomic<uint64_t> endedEpoch_{0};

  std::thread decoder_;  // last: starts once everything above is set up
};
