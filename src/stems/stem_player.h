#pragma once
// The preview player of single audio files (stems, lift sources, a track's file
// in a rehearsal): one shared player on an output stream of its own, beside the
// object mixer. It plays the loaded file from a start frame to its end at 48 kHz
// (other rates are converted), pauses, seeks and rewinds, applies its volume
// with a ramp over one block, and can place the file's mono fold in 3D through a
// one-source binaural renderer. It measures the peaks of its two output channels
// for a meter and computes the file's 600-bin waveform in the background. Every
// start claims exclusive playback as "stem".
//
// The output stream opens at the first play and stays open for the player's
// life, playing silence while nothing plays: a play, seek or rewind only hands
// the render step a new run (a reader of the file from the new frame), which
// it takes at the start of a block once the run holds that block, so the main
// thread never waits for the disk or a device. A run it no longer plays is
// freed on the main thread once the render step has finished the block it may
// have read it in.
//
// Threads: the API belongs to the main thread; the render step runs on the
// stream's thread and reads only the ring of the run it plays, which a reader
// thread of that run fills; the waveform job runs on the global pool. The end
// of a run is noticed on the main thread and honoured only while its run is
// current.
#include "analysis/ab_player.h"
#include "core/keyframe.h"
#include "engine/binaural.h"
#include "react/stem_preview.h"

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class StemSegment;

class TALVENStemPlayer : public QObject, public TALVENStemPreview {
  Q_OBJECT
  Q_PROPERTY(QString stemName READ stemName NOTIFY stemNameChanged)
  Q_PROPERTY(double sampleRate READ sampleRate NOTIFY sampleRateChanged)
  Q_PROPERTY(int channels READ channels NOTIFY channelsChanged)
  Q_PROPERTY(int bitDepth READ bitDepth NOTIFY bitDepthChanged)
  Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
  Q_PROPERTY(float volume READ volume WRITE setVolume NOTIFY volumeChanged)
  Q_PROPERTY(QList<float> waveform READ waveform NOTIFY waveformChanged)

 public:
  static constexpr double outputRate = 48000;
  static constexpr int meterBlock = 1024;  // output frames per meter reading
  static constexpr float meterHold = 0.9f;  // a hold's fall per meter reading

  // The one preview player, on the system's audio APIs.
  static TALVENStemPlayer& shared();

  explicit TALVENStemPlayer(TLVABOutput output, QObject* parent = nullptr);
  ~TALVENStemPlayer() override;

  // Stops, opens the file, publishes its facts, plays it from frame 0 and starts
  // its waveform. A file that cannot be opened only stops the player: the file
  // loaded before, its facts and position stay.
  void load(const std::string& path) override;
  // From the stored position (from 0 when at the end); nothing without a file
  // or while playing. A stream that cannot start leaves it stopped, with a log line.
  void play();
  // Keeps the current frame as the position and stops; nothing when stopped.
  void pause() override;
  // Moves the position to the time (held within the file); while playing it
  // goes on from there, and at the end of the file it ends.
  void seek(double seconds) override;
  // Position 0; while playing it goes on from there.
  void rewind();
  // The position in frames of the file: the start frame plus the file's frames
  // played since the last start, at most totalFrames.
  int64_t currentFrame() const;
  double currentTime() const override;

  bool spatialize() const override { return spatialize_; }
  void setSpatialize(bool on) override { spatialize_ = on; }
  // Environment coordinates with the listener at the origin facing −z.
  void setSourcePosition(TALVENPosition position) override;
  uint64_t loadGeneration() const override { return loadGeneration_; }

  QString stemName() const { return stemName_; }
  double sampleRate() const override { return sampleRate_; }
  int channels() const { return channels_; }
  int bitDepth() const { return bitDepth_; }
  bool isPlaying() const override { return isPlaying_; }
  float volume() const override { return volume_; }
  void setVolume(float volume) override;
  QList<float> waveform() const { return waveform_; }
  int64_t totalFrames() const override { return totalFrames_; }
  int64_t seekFrame() const { return seekFrame_; }
  double duration() const { return sampleRate_ > 0 ? double(totalFrames_) / sampleRate_ : 0.0; }

  // The output's linear peaks of channels 0 and 1 over the last meterBlock
  // frames and their holds; written by the render step.
  float meterL() const { return meterL_.load(std::memory_order_relaxed); }
  float meterR() const { return meterR_.load(std::memory_order_relaxed); }
  float pkL() const { return pkL_.load(std::memory_order_relaxed); }
  float pkR() const { return pkR_.load(std::memory_order_relaxed); }
  // Frames read ahead for the render step (0 while stopped).
  int64_t bufferedFrames() const;
  // The stream from the first play on; null before it, or when it could not start.
  AudioOutput* output() const { return audio_.get(); }

  // The render step: fills `count` planes of `frames` samples from the ring.
  // Allocates nothing, takes no lock.
  void render(float* const* planes, uint32_t count, uint32_t frames) noexcept;

 Q_SIGNALS:
  void stemNameChanged();
  void sampleRateChanged();
  void channelsChanged();
  void bitDepthChanged();
  void isPlayingChanged();
  void volumeChanged();
  void waveformChanged();

 private:
  class Renderer;
  static constexpr uint32_t maxBlock = 4096;
  // A run the render step may still read: freed once it has finished block `block`.
  struct Retired {
    std::unique_ptr<StemSegment> run;
    uint64_t block;
  };

  // `checkOutput`: a play from stopped first reopens a stream that the system
  // closed or whose device went away.
  void startRun(bool checkOutput);
  void stopRun();
  bool openOutput();
  void freeRetiredRuns();
  void watch();
  void setPlaying(bool playing);
  void startWaveform(const std::string& path);
  // Render step: the run to play this block, taking a newer one that holds it.
  StemSegment* takeRun(uint32_t frames) noexcept;
  void renderChunk(StemSegment* run, float* const* planes, uint32_t count, uint32_t frames, uint32_t offset) noexcept;
  void meter(const float* left, const float* right, uint32_t frames) noexcept;

  TLVABOutput outputSpec_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<StemSegment> segment_;  // the current run (main); the render step takes it over
  std::vector<Retired> retired_;          // main
  std::unique_ptr<AudioOutput> audio_;    // after the runs: destroyed first, so no block reads them
  QTimer* watch_ = nullptr;               // the end of the current run and the retired runs, while there are any

  // Main thread.
  std::string path_;
  bool spatialize_ = false;
  bool spatialAtLoad_ = false;
  int64_t totalFrames_ = 0;
  int64_t seekFrame_ = 0;
  uint64_t waveformGen_ = 0;
  uint64_t loadGeneration_ = 0;
  QString stemName_;
  double sampleRate_ = 0;
  int channels_ = 0;
  int bitDepth_ = 0;
  bool isPlaying_ = false;
  float volume_ = 0.8f;
  QList<float> waveform_;

  // Shared with the render step.
  std::atomic<float> targetGain_{0.8f};         // writer: main
  std::atomic<StemSegment*> wantedRun_{nullptr};  // the run to play, or none; writer: main
  std::atomic<StemSegment*> playingRun_{nullptr};  // the run the render step plays; writer: render
  std::atomic<uint64_t> blocksBegun_{0};         // writer: render, before it reads wantedRun_
  std::atomic<uint64_t> blocksEnded_{0};         // the last block finished; writer: render
  std::atomic<uint64_t> positionSeq_{0};        // writer: main, after the three cells below
  std::atomic<float> sourceX_{0}, sourceY_{0}, sourceZ_{0};
  std::atomic<float> meterL_{0}, meterR_{0}, pkL_{0}, pkR_{0};

  // Render step only (before the stream opens: the main thread).
  bool binauralRunning_ = false;  // the last block went through the binaural renderer
  float gain_ = 0.8f;
  uint64_t seenPositionSeq_ = 0;
  TALVENBinaural binaural_;
  std::array<float, maxBlock> left_{}, right_{}, earL_{}, earR_{};
  float blockPeakL_ = 0, blockPeakR_ = 0;
  int blockFrames_ = 0;
};
