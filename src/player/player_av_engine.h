#pragma once
// The play tab's media player: plain audio files and movies whose sound has at
// most two channels, decoded on a thread of its own into lock-free rings and
// played on one output stream (JACK first, the null device without one) that
// stays open from the first item on, so the connections other programs make to
// it outlive every item. It plays one item, or two for the moments an item
// crosses into the next: the next one rises from silence while the current
// one falls to silence, the gains ramped sample by sample. The peak levels of
// every rendered block go to avPeakLevels; a movie's pictures follow the
// sound's clock within a picture frame. Main thread, except renderAudio, which
// runs on the stream's render thread.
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
  // thread after load returned (for an item that crossed in, once it took
  // over); never for an item without sound.
  std::function<void(int channels)> onChannels;
  // Called on the main thread when the item loaded last cannot be played: the
  // file is missing, unreadable, or has neither sound nor a length. It then
  // stays silent and never ends.
  std::function<void()> onFailed;
  // Called on the main thread when the item queued by crossInto has taken over.
  std::function<void()> onCrossed;

  // The file becomes the item, paused at its start, peaks 0, played at the
  // item's own gain (linear, its loudness match); the caller starts it. An
  // empty path leaves the engine without an item. A queued crossing is dropped.
  void load(const QString& path, float gain = 1.0f);
  // Queues the file to cross in: when the item has played to at_s (seconds of
  // the item) or ended, whichever comes first, the file starts at its own gain
  // rising linearly from silence over fade_s seconds while the item falls to
  // silence over the same time, and from that sample on the file is the item
  // (its path, clock, length and end; onCrossed tells of it). A file that
  // cannot be played drops the crossing; so do a load, a seek and a stop.
  // Nothing without an item.
  void crossInto(const QString& path, float gain, double at_s, double fade_s);
  // A crossing is queued and has not taken over yet.
  bool crossQueued() const { return crossSerial_ != 0; }
  void play();
  void pause();
  // Pauses and lets go of the item; the output stream stays.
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
  // Linear gain of everything the player plays, on top of each item's own
  // gain; a change ramps over the next block.
  void setVolume(float gain) { volume_.store(gain, std::memory_order_relaxed); }
  float volume() const { return volume_.load(std::memory_order_relaxed); }

  bool hasItem() const { return !path_.isEmpty(); }
  QString path() const { return path_; }
  // The item's pictures (none for a file without a picture).
  MoviePlayer& movie() { return *movie_; }
  // The stream, open from the first item on; null before it or when no
  // device could be opened.
  AudioOutput* output() const { return output_.get(); }
  // Closes the stream; the next item opens it again. For a test process that
  // moves to another audio server: libjack would tie its later clients to the
  // server this stream's client is on.
  void closeOutput() { output_.reset(); }

 Q_SIGNALS:
  void itemChanged();

 private:
  static constexpr int kVoices = 2;
  struct Request {
    uint64_t serial = 0;
    bool open = false;
    std::string path;
    double time_s = 0.0;
  };
  // One item's sound: what the decoder hands the stream, and how the stream
  // plays it. Each member names its writer and reader.
  struct Voice {
    // Interleaved stereo frames. writeAt: decoder writes, render reads;
    // readAt: render writes, decoder reads; both only grow.
    std::vector<float> ring;
    std::atomic<int64_t> writeAt{0};
    std::atomic<int64_t> readAt{0};
    // Each load or seek starts an epoch: where its frames begin in the ring and
    // the item time of the first. Writer: decoder; reader: render.
    std::atomic<uint64_t> epoch{0};
    std::atomic<int64_t> epochStart{0};
    std::atomic<double> epochTime{0.0};
    std::atomic<int64_t> endAt{-1};  // ring index after the item's last frame; -1 not reached
    // The item's length, channels and the load they belong to. Writer: decoder; reader: main.
    std::atomic<double> duration{0.0};
    std::atomic<int> channels{0};
    std::atomic<uint64_t> durationSerial{0};
    // Writer: main; reader: render. The voice plays only the epoch asked for
    // last (none: 0), at its item's own gain; a voice that crosses in waits
    // for its cue (crossAt_s on the other voice's clock) before it plays.
    std::atomic<uint64_t> wanted{0};
    std::atomic<float> gain{1.0f};
    std::atomic<uint64_t> cued{0};
    std::atomic<double> crossAt_s{0.0};
    std::atomic<int64_t> crossFrames{0};
    std::atomic<uint64_t> endedEpoch{0};  // writer: render; reader: main
    // Render thread only.
    uint64_t seenEpoch = 0;
    uint64_t startedEpoch = 0;  // the cued epoch that has started
    int64_t consumed = 0;
    float gainNow = 0.0f;
    float rampFrom = 1.0f, rampTo = 1.0f;  // the crossing's ramp of this voice
    int64_t rampFrames = 0, rampDone = 0;
    std::vector<float> block;  // one block read from the ring
  };

  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override;
  void takeEpoch(Voice& voice) noexcept;
  // Whether the voice sounds in this block, starting a cued crossing whose time has come.
  bool voiceSounds(int index) noexcept;
  // Mixes up to `frames` frames of the voice into the planes; how many it had.
  int64_t mixVoice(Voice& voice, float* const* planes, uint32_t frames, float level) noexcept;
  void request(int voice, Request request);
  void decodeLoop();
  void follow();
  bool startOutput();
  void takeOver();
  void dropCrossing();
  double voiceTime(const Voice& voice) const noexcept;

  TLVABOutput outputSpec_;
  std::unique_ptr<AudioOutput> output_;
  std::unique_ptr<MoviePlayer> movie_;
  bool movieOpen_ = false;
  QTimer follower_;  // 1/30 s while an item is loaded: end, crossing, picture
  QString path_;
  int current_ = 0;            // the voice of the item (main thread)
  uint64_t serial_ = 0;        // the last load or seek asked for (main thread)
  uint64_t loadSerial_ = 0;    // the load of the current item
  uint64_t lastSerial_ = 0;    // every request takes the next serial
  double pendingTime_ = 0.0;   // where the last request puts the sound
  bool endReported_ = false;
  bool failReported_ = false;
  // The queued crossing (main thread): its serial (0: none) and file.
  uint64_t crossSerial_ = 0;
  QString crossPath_;

  // Decoder thread requests per voice, guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable wake_;
  Request next_[kVoices];
  bool quit_ = false;

  Voice voices_[kVoices];
  // Writer: main; reader: render.
  std::atomic<bool> playing_{false};
  std::atomic<float> volume_{1.0f};
  float levelNow_ = 1.0f;  // render thread only
  // The clock of the item heard (the epoch of the newest voice that sounds):
  // item time at the last block's start, that block's frames and when it ran
  // (steady clock), under a sequence count that is odd while they change.
  // Writer: render; reader: main.
  void publishClock(uint64_t epoch, double time_s, int64_t frames) noexcept;
  std::atomic<uint64_t> clockSeq_{0};
  std::atomic<uint64_t> clockEpoch_{0};
  std::atomic<double> clockTime_{0.0};
  std::atomic<int64_t> clockFrames_{0};
  std::atomic<int64_t> clockWall_ns_{0};

  std::thread decoder_;  // last: starts once everything above is set up
};
