#pragma once
// A live lift on a mixer of its own with scripted ports: the input's peaks are
// set by the test, blocks are fed by the test (on its thread or a capture
// thread of its own), the transport's play and stop are counted, and the main
// thread's timers wait in a list the test runs. The playhead is the mixer's
// own, moved by the test as a fake clock or by a render thread.
#include "core/rig_state.h"
#include "lift_rig_fixture.h"
#include "live/live_lift.h"
#include "mixer/voice_mixer.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace lifttest {

class LiftHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    rigWas_ = TALVEN_RIG_SPEAKERS;
    TALVEN_RIG_SPEAKERS = rig16();
  }
  void TearDown() override {
    if (lift) lift->stop();
    lift.reset();
    TALVEN_RIG_SPEAKERS = rigWas_;
  }

  void makeLift() {
    TALVENLiveLiftPorts ports;
    ports.startInput = [this](const AudioInputDevice&) { return startError; };
    ports.stopInput = [this] { if (stopInput) stopInput(); };
    ports.setOnBlock = [this](TALVENLiveConsumer* c) { consumer = c; };
    ports.chPeaks = [this] { return peaks; };
    ports.play = [this] {
      ++plays;
      mixer->isPlaying.store(true);
    };
    ports.stop = [this] {
      ++stops;
      mixer->isPlaying.store(false);
    };
    ports.after = [this](int ms, std::function<void()> work) { timers.push_back({ms, std::move(work)}); };
    lift = std::make_unique<TALVENLiveLift>(*mixer, std::move(ports));
  }

  // Starts on a device of `channels` channels at `rate`; the rig is whatever TALVEN_RIG_SPEAKERS holds.
  void start(int64_t channels, double rate = 48000) {
    if (!lift) makeLift();
    ASSERT_EQ(lift->start({7, "source", channels, rate}), QString());
  }

  // Runs the timers due now (those they schedule wait for the next call).
  void runTimers() {
    std::vector<std::pair<int, std::function<void()>>> now;
    now.swap(timers);
    for (auto& [ms, work] : now) work();
  }

  // Feeds `frames` source frames of `channels` channels in blocks of `block`,
  // sample (channel, frame) from `signal`. With `follow`, the playhead trails
  // the writer by one prefill after every block, as a reader in step would.
  // Returns the allocations the calling thread made inside the lift.
  int64_t feed(int64_t frames, int64_t channels, const std::function<float(int64_t, int64_t)>& signal,
               int64_t block = 512, bool follow = true);

  // One sine per channel: channel c at hz × (1 + c / 2), amplitude 0.3.
  static float tones(int64_t c, int64_t frame, double hz = 440, double rate = 48000) {
    return 0.3f * float(std::sin(2 * std::numbers::pi * hz * (1 + double(c) / 2) * double(frame) / rate));
  }

  // Runs the probe: one second of the source, then the decision.
  void probe(int64_t channels, std::vector<float> sourcePeaks, double rate = 48000) {
    peaks = std::move(sourcePeaks);
    feed(int64_t(rate), channels, [rate](int64_t c, int64_t f) { return tones(c, f, 440, rate); }, 512, false);
    runTimers();
  }

  const TALVENVoiceMixer::SoundObject* object(const std::string& key) {
    const auto it = mixer->objectSlots().find(key);
    return it == mixer->objectSlots().end() ? nullptr : &mixer->object(it->second);
  }

  std::unique_ptr<TALVENVoiceMixer> mixer = std::make_unique<TALVENVoiceMixer>();
  std::unique_ptr<TALVENLiveLift> lift;
  QString startError;
  std::function<void()> stopInput;
  TALVENLiveConsumer* consumer = nullptr;
  std::vector<float> peaks;
  int plays = 0, stops = 0;
  std::vector<std::pair<int, std::function<void()>>> timers;
  int64_t fed_ = 0;  // source frames fed so far

 private:
  std::vector<TALVENRigSpeaker> rigWas_;
};

inline int64_t LiftHarness::feed(int64_t frames, int64_t channels,
                                 const std::function<float(int64_t, int64_t)>& signal, int64_t block, bool follow) {
  std::vector<float> samples(size_t(block * channels));
  int64_t allocations = 0;
  for (int64_t done = 0; done < frames;) {
    const int64_t n = std::min(block, frames - done);
    for (int64_t f = 0; f < n; ++f)
      for (int64_t c = 0; c < channels; ++c) samples[size_t(f * channels + c)] = signal(c, fed_ + f);
    const int64_t before = testalloc::allocationsOnThisThread();
    lift->ingestBlock(n, channels, samples.data());
    allocations += testalloc::allocationsOnThisThread() - before;
    if (follow) mixer->masterPlayhead.store(std::max<int64_t>(lift->writePos() - TALVENLiveLift::kPrefill, 0));
    fed_ += n;
    done += n;
  }
  return allocations;
}

}  // namespace lifttest
