#include "mixer/time_driver.h"

#include "core/log.h"
#include "core/log_stats.h"
#include "core/number_text.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "mixer/mixer_constants.h"
#include "mixer/render_stats.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double minimumRateHz = 15.0;
// With this many scene objects or more the views take the levels on every third tick only.
constexpr int64_t levelsEveryTickBelow = 257;

class QtTickTimer final : public TALVENTickTimer {
 public:
  QtTickTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
  }
  void start(double interval_s, std::function<void()> tick) override {
    interval_ = interval_s;
    tick_ = std::move(tick);
    due_ = now() + interval_;
    arm();
  }
  void stop() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  static double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  void arm() { timer_.start(std::max(0, int(std::lround((due_ - now()) * 1000.0)))); }
  void fire() {
    // The next tick is due one interval after this one was, so whole-millisecond
    // waits do not drift; after a stall it restarts from now instead of bursting.
    due_ += interval_;
    if (due_ < now()) due_ = now() + interval_;
    arm();
    const auto tick = tick_;  // the tick may restart or stop this timer
    tick();
  }

  QTimer timer_;
  double interval_ = 1.0;
  double due_ = 0.0;
  std::function<void()> tick_;
};

}  // namespace

std::unique_ptr<TALVENTickTimer> makeMainThreadTickTimer() { return std::make_unique<QtTickTimer>(); }

TALVENTimeDriver::TALVENTimeDriver(TALVENVoiceMixer& mixer, std::unique_ptr<TALVENTickTimer> timer,
                                   std::function<double()> clock)
    : mixer_(mixer),
      timer_(std::move(timer)),
      clock_(clock ? std::move(clock) : std::function<double()>(&talvenMediaClock)),
      lastSecond_(-std::numeric_limits<double>::infinity()),
      lastRTLog_(-std::numeric_limits<double>::infinity()) {}

double TALVENTimeDriver::intervalFor(double rateHz) {
  return 1.0 / std::max(rateHz, minimumRateHz);
}

void TALVENTimeDriver::start() {
  timer_->stop();
  const double interval = intervalFor(visualisationRateHz.load(std::memory_order_relaxed));
  mixer_.setMotionUpdateInterval(interval);
  timer_->start(interval, [this] { tick(); });
}

void TALVENTimeDriver::stop() { timer_->stop(); }

double TALVENTimeDriver::contentSeconds() const {
  return std::max(double(mixer_.contentEndFrame()) / double(mixerSampleRate), 0.001);
}

double TALVENTimeDriver::publishTime(int64_t frame) {
  const double t = double(frame) / double(mixerSampleRate);
  transportTime.store(t, std::memory_order_relaxed);
  onTimeUpdate(t, t / contentSeconds());
  return t;
}

void TALVENTimeDriver::tick() {
  // Memory the render thread has finished with goes now, not at the next retire.
  mixer_.collectRetired();
  // The render thread stopped at the content's end: the studio learns it here,
  // and the meters fall to zero as after any stop (the voices' meters move
  // only while they are mixed). A main-thread pause (a track reloading)
  // leaves the flag alone.
  if (mixer_.stoppedAtEnd.exchange(false, std::memory_order_relaxed) &&
      !mixer_.isPlaying.load(std::memory_order_relaxed)) {
    mixer_.requestMeterClear(TALVENVoiceMixer::channelMeterSet | TALVENVoiceMixer::voiceMeterSet);
    onSpeakerLevels(std::vector<float>{});
    transportPlayingHook(false);
  }
  if (!mixer_.isPlaying.load(std::memory_order_relaxed)) return;
  const double now = clock_();
  publishTimelineLoop(mixer_);

  // 1. Transport time and progress. The positions this tick sets belong to this time.
  mixer_.latchMotionStamp();
  const double t = publishTime(mixer_.masterPlayhead.load(std::memory_order_relaxed));
  onStreamTime(t, t / contentSeconds());

  // 2. Late render calls since the last tick.
  if (const int64_t gaps = renderGapCount.load(std::memory_order_relaxed); gaps > 0) {
    talvenLog(TALVENLogLevel::info, "⚠️ GAPS: " + std::to_string(gaps) + " (max " +
                                        std::to_string(renderGapMaxMs.load(std::memory_order_relaxed)) + "ms) @ " +
                                        formatC("%.1f", t) + "s");
    renderGapCount.store(0, std::memory_order_relaxed);
    renderGapMaxMs.store(0, std::memory_order_relaxed);
  }

  // 3. The longest block since the last tick, against its budget.
  if (const int64_t maxTicks = rtMaxTicks.load(std::memory_order_relaxed); maxTicks != 0) {
    const double budgetMs =
        double(mixer_.lastBlockFrames.load(std::memory_order_relaxed)) / double(mixerSampleRate) * 1000.0;
    const double maxMs = double(maxTicks) / 1e6;  // the render block counts steady-clock nanoseconds
    if (maxMs > budgetMs * 0.5 && now - lastRTLog_ > 2.0) {
      lastRTLog_ = now;
      talvenLog(TALVENLogLevel::info,
                formatC("⏱ RT max %.1f ms (cmd %.1f / mix %.1f) / Budget %.1f ms (%.0f %%)", maxMs,
                          double(rtCmdTicks.load(std::memory_order_relaxed)) / 1e6,
                          double(rtMixTicks.load(std::memory_order_relaxed)) / 1e6, budgetMs,
                          maxMs / budgetMs * 100.0));
    }
    rtMaxTicks.store(0, std::memory_order_relaxed);
  }

  // 4. The engine's keyframe step, and the streamed files the playhead comes to.
  onEngineTick();
  streamFilesHook();

  // 5. Seconds.
  ++tickCount;
  if (now - lastSecond_ >= 1.0) reportSecond(now);

  // 6 and 8. Levels for the space monitor and the main view.
  std::vector<float> levels;
  for (const auto& meter : mixer_.channelMeters()) levels.push_back(meter.load(std::memory_order_relaxed));
  if (sceneObjectCount < levelsEveryTickBelow || tickCount % 3 == 0) spaceMonitorLevelsHook(levels);

  // 7. Live loudness, about twice a second.
  if (liveLUFSOn.load(std::memory_order_relaxed)) {
    ++lufsTick;
    const auto every =
        std::max<int64_t>(int64_t(visualisationRateHz.load(std::memory_order_relaxed) * 0.5), int64_t{1});
    if (lufsTick >= every) {
      lufsTick = 0;
      updateLiveLUFSHook();
    }
  }

  onSpeakerLevels(levels);
}

void TALVENTimeDriver::reportSecond(double now) {
  tickCount = 0;
  lastSecond_ = now;
  const int64_t before = talvenHeartbeat++;
  if (const int64_t runaways = runawayCount.load(std::memory_order_relaxed); runaways > 0 && before % 2 == 1)
    talvenLog(TALVENLogLevel::error, "RUNAWAY: " + std::to_string(runaways) + " Bloecke genullt, zuletzt Kanal " +
                                         std::to_string(runawayChannel.load(std::memory_order_relaxed)) + " Peak " +
                                         talvenShortestText(runawayPeak.load(std::memory_order_relaxed)));
  if (talvenHeartbeat % 10 != 0) return;
  const int64_t mixed = voicesMixed.load(std::memory_order_relaxed);
  if (!mixer_.isPlaying.load(std::memory_order_relaxed) && mixed == 0) return;
  const int64_t feedRuns = feedRunCount.load(std::memory_order_relaxed);
  const double feedMean = feedRuns > 0 ? feedTotalMs.load(std::memory_order_relaxed) / double(feedRuns) : 0.0;
  const auto joined = std::count_if(workerWorkgroupStates.begin(), workerWorkgroupStates.end(),
                                    [](const auto& cell) { return cell.load(std::memory_order_relaxed) == 1; });
  talvenLog(TALVENLogLevel::info,
            formatC("♥ voices %lld · SLOW %lld (max %lld ms) · OVER %lld · GAP %lld · NAHT %lld · feed max %.0f avg "
                      "%.0f ms · WG %s",
                      (long long)mixed, (long long)slowBlockCount.load(std::memory_order_relaxed),
                      (long long)slowBlockMaxMs.load(std::memory_order_relaxed),
                      (long long)overBlockCount.load(std::memory_order_relaxed),
                      (long long)renderGapCount.load(std::memory_order_relaxed),
                      (long long)ringSeamCount.load(std::memory_order_relaxed),
                      feedMaxMs.load(std::memory_order_relaxed), feedMean, std::to_string(joined).c_str()));
}
