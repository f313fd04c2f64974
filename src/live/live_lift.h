#pragma once
// The live lift: plays the live input on the speaker rig through the voice
// mixer. For the first second it only measures; then a source with three or
// more occupied channels passes through channel by channel (MCH), and a mono
// or stereo source is lifted into the 18 slot objects of lift_slots.h (LIFT),
// fed by the twelve signals of lift_chain.h. Blocks at any capture rate are
// converted to the mixer's 48 kHz before they reach the rings.
//
// Threads. Everything runs on the main thread except ingestBlock, which the
// capture thread calls for every block. What both touch is atomic: settings
// (main writes, capture reads), the published ring set (main builds and
// publishes it whole, capture reads it once per block and is its rings' only
// writer), the counters and requests (capture writes, main reads). The capture
// thread asks for the mode decision and the mixer's start through request
// flags that the main thread serves on a short poll, so it never allocates,
// locks, logs or touches Qt.
#include "live/audio_input_manager.h"
#include "live/lift_chain.h"
#include "live/lift_slots.h"
#include "live/live_in_io.h"
#include "live/live_ring.h"
#include "mixer/mixer_constants.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SampleRateConverter;
class TALVENVoiceMixer;

// What the lift drives besides the mixer: the live input, the mixer's
// transport and the main thread's timer. Main thread.
struct TALVENLiveLiftPorts {
  std::function<QString(const AudioInputDevice&)> startInput;  // empty text on success
  std::function<void()> stopInput;                             // no block arrives after it returns
  std::function<void(TALVENLiveConsumer*)> setOnBlock;
  std::function<std::vector<float>()> chPeaks;                 // the input's peak per source channel
  std::function<void()> play;                                  // the transport's play
  std::function<void()> stop;                                  // the transport's stop
  std::function<void(int ms, std::function<void()>)> after;    // runs on the main thread ms later
};

class TALVENLiveLift final : public TALVENLiveConsumer {
 public:
  static constexpr int64_t kRate = mixerSampleRate;  // the rings' and the mixer's rate
  static constexpr int64_t kRingFrames = 2 * kRate;
  static constexpr int64_t kPrefill = kRate * 40 / 1000;
  static constexpr int kRampSteps = 12;
  static constexpr int kRampStepMs = 25;
  static constexpr int kPollMs = 5;              // how often the main thread serves the capture thread's requests

  // The lift of the shared mixer, live input and transport.
  static TALVENLiveLift& shared();
  TALVENLiveLift(TALVENVoiceMixer& mixer, TALVENLiveLiftPorts ports);
  ~TALVENLiveLift();
  TALVENLiveLift(const TALVENLiveLift&) = delete;
  TALVENLiveLift& operator=(const TALVENLiveLift&) = delete;

  // Empty on success and while running; else the live input's error text.
  QString start(const AudioInputDevice& device);
  // Stops the input, then the mixer, empties it and logs the run; nothing when stopped.
  void stop();
  // Brings variant, mix and ITU setting into effect over 12 steps 25 ms apart
  // (LIFT only); the window passes step 0.
  void rampSettings(int step);
  // One ramp step: the gains of the last completed ramp moved by t towards the current ones.
  void applyGains(float t);
  // The mode decision after the probe; runs once per start.
  void decideMode();
  // Serves the capture thread's requests (the decision, the mixer's start).
  void serviceRequests();

  // Capture thread.
  void ingestBlock(int64_t n, int64_t c, const float* samples) noexcept;
  void onBlock(int64_t n, int64_t c, const float* samples) noexcept override { ingestBlock(n, c, samples); }

  // ---- Settings the live capture window writes (main thread) ----
  std::string variant = "front";
  TALVENLiveMix mix;
  bool ituOn = true;
  void setTrimDB(float db);
  void setCenterDB(float db);
  void setBypass(bool on) { bypass_.store(on, std::memory_order_relaxed); }
  float trimDB() const { return trimDB_; }
  float centerDB() const { return centerDB_; }
  float trimLin() const { return trimLin_.load(std::memory_order_relaxed); }
  float centerLin() const { return centerLin_.load(std::memory_order_relaxed); }
  bool bypass() const { return bypass_.load(std::memory_order_relaxed); }

  // ---- State (main thread) ----
  bool running() const { return running_; }
  TALVENLiveMode mode() const { return mode_; }
  int srcChannels() const { return srcChannels_; }
  int liveChannels() const { return liveChannels_; }
  int64_t writePos() const { return writePos_.load(std::memory_order_relaxed); }
  uint64_t resyncs() const { return resyncs_.load(std::memory_order_relaxed); }
  uint64_t limitHits() const { return limitHits_.load(std::memory_order_relaxed); }
  float limGain() const { return limGain_.load(std::memory_order_relaxed); }
  float spreadGain() const { return spreadGain_.load(std::memory_order_relaxed); }
  const TALVENLiveGains& lastGains() const { return lastGains_; }
  // The rings of the running mode; null while probing or stopped.
  const TALVENLiveRingSet* rings() const { return current_.get(); }
  // The rig as the gain laws see it: TALVEN_RIG_SPEAKERS and the mixer's panning.
  TALVENLiveRig rig() const;

 private:
  TALVENLiveGains targetGains() const;
  void addSlotObjects(const std::vector<TALVENLiveSlot>& slots, const TALVENLiveGains* gains, int speakers);
  void releaseBuffers();
  void poll(uint64_t run);
  // Capture thread: the chain on n frames at 48 kHz, into the twelve rings at pos.
  void writeLiftBlock(TALVENLiveRingSet& set, const float* left, const float* right, int64_t n, int64_t pos) noexcept;

  TALVENVoiceMixer& mixer_;
  TALVENLiveLiftPorts ports_;

  // Main thread only.
  bool running_ = false;
  uint64_t run_ = 0;                         // counts starts, so a late poll of an old run stops
  TALVENLiveMode mode_ = TALVENLiveMode::probe;
  bool probeDone_ = false;
  int srcChannels_ = 0;
  int liveChannels_ = 0;
  double rate_ = kRate;                      // the source's rate
  int64_t dShort_ = 0, dLong_ = 0;           // delays in 48 kHz frames (the capture thread reads them)
  float delayShortMs_ = 14, delayLongMs_ = 24;
  float lfeHz_ = 110, lfeDB_ = 0, hpHz_ = 120;
  float trimDB_ = 0, centerDB_ = 0;
  TALVENLiveGains lastGains_;                // survives stop and start
  std::shared_ptr<TALVENLiveRingSet> current_;

  // Main writes, capture reads.
  std::atomic<float> trimLin_{1};
  std::atomic<float> centerLin_{1};
  std::atomic<float> lfeLin_{1};
  std::atomic<bool> bypass_{false};
  std::atomic<TALVENLiveRingSet*> published_{nullptr};

  // Capture writes, main reads.
  std::atomic<int64_t> writePos_{0};
  std::atomic<uint64_t> resyncs_{0};
  std::atomic<uint64_t> limitHits_{0};
  std::atomic<float> limGain_{1};
  std::atomic<float> spreadGain_{1};
  std::atomic<bool> decisionWanted_{false};
  std::atomic<bool> playWanted_{false};

  // Capture thread only while running; made and reset on the main thread while no block arrives.
  bool armed_ = false;
  int64_t probeFrames_ = 0;
  int64_t probeTarget_ = kRate;              // one second of source frames
  uint64_t seenGeneration_ = 0;
  uint64_t generation_ = 0;                  // main: the last set's generation
  TALVENLiftChain chain_;
  int64_t inputChannels_ = 0;
  std::vector<std::vector<float>> input_;    // the block split into channels
  std::vector<std::vector<float>> converted_;
  std::vector<const float*> inputPlanes_;
  std::vector<float*> convertedPlanes_;
  std::vector<std::vector<float>> scratch_;
  std::vector<float*> scratchPlanes_;
  std::unique_ptr<SampleRateConverter> converter_;  // only when the source is not at 48 kHz
};
