#pragma once
// The time driver: the heartbeat of playback, a main-thread timer running at
// max(visualisationRateHz, 15) ticks per second while the mixer plays. Each tick
// publishes the transport time, runs the engine's keyframe step, hands the
// channel meters to the views, refreshes the live loudness about twice a second
// and writes the real-time reports. Main thread only.
#include "core/slots.h"

#include <functional>
#include <memory>
#include <vector>

class TALVENVoiceMixer;

// The space monitor's published channel levels (16 linear peaks). Filled by the
// space monitor. Main thread.
inline TALVENSlot<void(const std::vector<float>& levels)> spaceMonitorLevelsHook;
// Reads the shared live loudness meter's integrated loudness into its published
// value. Answered by the live meter. Main thread.
inline TALVENCommandSlot updateLiveLUFSHook;
// Opens the disk streamer's files the playhead is coming to and closes others
// (TALVENStreamEngine::keepFiles). Filled by the composition root. Main thread.
inline TALVENCommandSlot streamFilesHook;

// A repeating main-thread timer. Tests drive their own.
class TALVENTickTimer {
 public:
  virtual ~TALVENTickTimer() = default;
  // Calls tick every `interval_s` seconds until stopped; replaces a running schedule.
  virtual void start(double interval_s, std::function<void()> tick) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

// A Qt timer that keeps the mean interval exact although it waits whole milliseconds.
std::unique_ptr<TALVENTickTimer> makeMainThreadTickTimer();

class TALVENTimeDriver {
 public:
  // `clock`: monotonic seconds (the media clock unless a test gives its own).
  TALVENTimeDriver(TALVENVoiceMixer& mixer, std::unique_ptr<TALVENTickTimer> timer,
                   std::function<double()> clock = {});

  // Replaces any running schedule: one tick every 1 / max(visualisationRateHz, 15) s.
  void start();
  void stop();
  bool isRunning() const { return timer_->isActive(); }
  // Seconds between ticks for a visualisation rate.
  static double intervalFor(double rateHz);

  // One tick: frees the mixer's retired memory that nothing reads any more,
  // and does the rest only while the mixer plays.
  void tick();
  // Publishes the transport at that frame (transportTime, onTimeUpdate), as a
  // tick does; answers the time in seconds.
  double publishTime(int64_t frame);

  int64_t talvenHeartbeat = 0;  // whole seconds counted while playing
  int64_t lufsTick = 0;         // ticks since the last loudness read
  int64_t tickCount = 0;        // ticks since the last full second

 private:
  void reportSecond(double now);
  // The content's length in seconds, at least 1 ms.
  double contentSeconds() const;

  TALVENVoiceMixer& mixer_;
  std::unique_ptr<TALVENTickTimer> timer_;
  std::function<double()> clock_;
  double lastSecond_;  // clock time of the last full second
  double lastRTLog_;   // clock time of the last block-time report
};
