#pragma once
// The A/B listening player of the tool windows: versions of the same material
// held in memory as slots of equal length that play in sync on an output stream
// of the player's own (beside the object mixer's); switching slots crossfades
// linearly over 5 ms at the same position, and each slot has its own level
// offset. Takes part in exclusive playback as owner "ab". Main thread, except
// render(), which runs on the stream's render thread.
#include "platform/audio_output.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

// One version: its button name, interleaved samples (frames x channels) and
// level offset in dB.
struct TLVABSlot {
  QString name;
  std::vector<float> pcm;
  float gainDB = 0;
};

// Where the player's stream plays: the audio APIs to try, the null device's pace,
// and the device to take among those the output lists (0: the system default).
struct TLVABOutput {
  std::function<std::vector<std::unique_ptr<AudioBackend>>()> backends;
  NullDevicePace nullDevicePace = NullDevicePace::realTime;
  std::function<uint32_t(AudioOutput&)> chooseDevice;
};

class TALVENABPlayer : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
  Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
  Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
  Q_PROPERTY(QStringList names READ names WRITE setNames NOTIFY namesChanged)
  Q_PROPERTY(bool loop READ loop WRITE setLoop NOTIFY loopChanged)

 public:
  // The one player of the tool windows, on the system's audio APIs.
  static TALVENABPlayer& shared();

  explicit TALVENABPlayer(TLVABOutput output, QObject* parent = nullptr);
  ~TALVENABPlayer() override;

  // Stops, then replaces the material. Invalid arguments (no slots, no channel,
  // no positive rate, only empty slots) leave the player empty.
  void load(const std::vector<TLVABSlot>& slots, int channels, double sampleRate);
  // Plays the loaded slots from the current position.
  void start();
  void stop();
  // Crossfades to slot `index`; out of range or the slot already heard: nothing.
  void select(int index);
  // Moves the play position (seconds), kept within the material.
  void seek(double seconds);

  // The stream's render step: fills `outputCount` planes of `frames` samples.
  // Allocates nothing, takes no lock.
  void render(float* const* outputs, uint32_t outputCount, uint32_t frames) noexcept;

  bool playing() const { return playing_; }
  void setPlaying(bool value);
  int current() const { return current_; }
  void setCurrent(int value);
  double position() const { return position_; }
  void setPosition(double value);
  double duration() const { return duration_; }
  void setDuration(double value);
  QStringList names() const { return names_; }
  void setNames(const QStringList& value);
  bool loop() const { return loop_.load(std::memory_order_relaxed); }
  void setLoop(bool value);

  // Crossfade length and frames per slot of the loaded material.
  int64_t fadeLength() const { return fadeLen_; }
  int64_t frames() const { return frames_; }
  // The next frame to play (written by the render thread).
  int64_t readPosition() const { return readPos_.load(std::memory_order_relaxed); }
  // The output the stream plays on while playing, else null.
  AudioOutput* output() const { return audio_.get(); }

 Q_SIGNALS:
  void playingChanged();
  void currentChanged();
  void positionChanged();
  void durationChanged();
  void namesChanged();
  void loopChanged();

 private:
  class Renderer;
  void clearBuffers();
  // Carries out pending seek and switch requests: on the render thread at a
  // block's start, or on the main thread once the stream has stopped.
  void takeRequests() noexcept;
  void switchTo(int64_t slot) noexcept;
  void startMeterTimer();
  void meterTick();

  TLVABOutput outputSpec_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<AudioOutput> audio_;  // the player's own stream while playing
  QTimer* meterTimer_ = nullptr;

  // Published values (main thread).
  bool playing_ = false;
  int current_ = 0;
  double position_ = 0;
  double duration_ = 0;
  QStringList names_;
  std::atomic<bool> loop_{true};  // writer: main thread; reader: render thread

  // Material: changed only by load and clearBuffers, while the stream is stopped.
  std::vector<std::vector<float>> buffers_;
  std::vector<float> gains_;
  int64_t frames_ = 0;
  int64_t channels_ = 2;
  double rate_ = 48000;
  int64_t fadeLen_ = 0;
  int selected_ = 0;  // the slot last asked for (main thread)

  // Play state: the render thread writes; the main thread reads, and writes only
  // while the stream is stopped. Requests from the main thread while playing go
  // through the two request cells, which the render thread takes at block start.
  std::atomic<int64_t> readPos_{0};
  std::atomic<int64_t> slotNow_{0};
  std::atomic<int64_t> slotPrev_{0};
  std::atomic<int64_t> fadeLeft_{0};
  std::atomic<int64_t> seekRequest_{-1};    // writer: main; reader: render
  std::atomic<int64_t> switchRequest_{-1};  // writer: main; reader: render
};
