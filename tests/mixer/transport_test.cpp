// The transport: where it ends and restarts per tab, play, pause and stop with
// exclusive playback, the time driver's rate and the work of its ticks (against
// a scripted timer and clock), the probes and the dump. Blocks are rendered
// through the output engine's stream, as the device would.
#include "core/claim_playback.h"
#include "core/log_stats.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/rig_state.h"
#include "core/settings_mirrors.h"
#include "support/log_capture.h"
#include "mixer/output_engine.h"
#include "mixer/render_stats.h"
#include "mixer/transport.h"
#include "mixer/transport_values.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"
#include "mixer_fixture.h"
#include "support/scripted_audio.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace transport_test {

using namespace mixertest;

namespace {

// Test double for the tick timer. Nothing runs by itself: a test calls fire(), which moves the
// test's clock and runs the stored tick on the calling thread, so every tick happens at a known
// time.
class ScriptedTimer final : public TALVENTickTimer {
 public:
  void start(double interval_s, std::function<void()> tick) override {
    // Intervals are appended and not overwritten, so a test can read the newest rate from the back
    // and count the starts from the size.
    intervals.push_back(interval_s);
    tick_ = std::move(tick);
    active_ = true;
  }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }
  // Fires n ticks, the clock moving one interval before each.
  void fire(int n, double& clock) {
    // active_ is checked before each tick, so a tick that stops the timer ends the run early. It
    // also guards intervals.back(): the flag becomes true only after start() has stored an
    // interval.
    for (int i = 0; i < n && active_; ++i) {
      clock += intervals.back();
      tick_();
    }
  }
  std::vector<double> intervals;

 private:
  std::function<void()> tick_;
  bool active_ = false;
};

// Runs a real mixer, output engine and transport on a scripted audio backend. Time has two
// independent sources here: pull() advances the playhead block by block, while the clock member
// moves only when a test changes it.
class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tab, loop, rate and counter values are globals that outlive a test, so each test starts by
    // putting them back to known values.
    currentTab = TALVENMainTab::play;
    timelineLoopOn = false;
    timelineLoopStart = 0;
    timelineLoopEnd = 0;
    playerLoopOn = false;
    liveNoContentEnd = false;
    sceneObjectCount = 0;
    visualisationRateHz = 30.0;
    liveLUFSOn = true;
    selectedOutputDevice = 0;
    for (auto* counter : {&renderGapCount, &renderGapMaxMs, &rtMaxTicks, &runawayCount}) counter->store(0);
    auto first = std::make_unique<ScriptedAudioBackend>("JACK");
    // The raw pointer is taken before ownership moves into the engine. It stays usable until
    // TearDown() resets the engine; the timer pointer below depends on the transport in the same
    // way.
    api = first.get();
    api->listed = std::vector<AudioBackendDevice>{{"system", 16, true}};
    std::vector<std::unique_ptr<AudioBackend>> backends;
    backends.push_back(std::move(first));
    engine = std::make_unique<TALVENOutputEngine>(*mixer, pool, std::move(backends));
    engine->stopWatching();
    auto scripted = std::make_unique<ScriptedTimer>();
    timer = scripted.get();
    transport = std::make_unique<TALVENMixerTransport>(*mixer, *engine, std::move(scripted),
                                                       [this] { return clock; });
  }
  void TearDown() override {
    // The transport goes first because it was built on references to the engine and the mixer. The
    // hooks are cleared afterwards, since the tests fill them with lambdas that capture their own
    // locals.
    transport.reset();
    engine.reset();
    for (auto* slot : {&onEngineTick, &resetReactRuntimeHook, &resetLiveLoudnessHook, &updateLiveLUFSHook})
      slot->clear();
    onTimeUpdate.clear();
    onSpeakerLevels.clear();
    spaceMonitorLevelsHook.clear();
    // Leaves a callback without captures as the current claim, so the next player to claim
    // playback does not call into this finished test.
    claimPlayback("vm", [] {});
    currentTab = TALVENMainTab::welcome;
  }
  // Renders blocks through the engine's open stream, as the device does.
  void pull(int blocks = 1, uint32_t frames = 512) {
    // A fatal assertion in a helper leaves only the helper: without an open stream, pull() renders
    // nothing and the calling test goes on to its own checks.
    ASSERT_NE(api->stream(), nullptr);
    for (int i = 0; i < blocks; ++i) api->stream()->pull(frames);
  }
  int64_t playhead() const { return mixer->masterPlayhead.load(); }

  // Declared ahead of the engine and the transport, which hold references to it: members are
  // destroyed in reverse order, so the mixer outlives both.
  std::unique_ptr<TALVENVoiceMixer> mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENVoicePool pool;
  ScriptedAudioBackend* api = nullptr;
  std::unique_ptr<TALVENOutputEngine> engine;
  ScriptedTimer* timer = nullptr;
  double clock = 100.0;
  std::unique_ptr<TALVENMixerTransport> transport;
  LogCapture log;
};

}  // namespace

// Loop points are in seconds and positions in frames at 48 kHz, so a loop from 2 to 6 s spans
// 96,000 to 288,000. Each row starts shortly before a possible end and renders 512-frame blocks
// across it. In the first row the second block would reach 480,024, yet the playhead must rest at
// exactly 480,000, and the two blocks after it must not move it.
TEST_F(TransportTest, EndAndRestartFollowTheTabAndTheTimelineLoop) {
  struct Case {
    const char* name;
    TALVENMainTab tab;
    bool loopOn;
    double loopStart, loopEnd;
    bool playerLoop, noContentEnd;
    int64_t content, from;
    int blocks;
    bool expectPlaying;
    int64_t expectPlayhead;
  };
  // The create tab rows show that the loop end bounds playback even with the timeline loop off,
  // and that a loop end of 0 falls back to the content end. A restart lands exactly on 0 or on the
  // loop start; the frames by which the block overshot are not carried over.
  const std::vector<Case> cases = {
      {"play tab ends at the content end", TALVENMainTab::play, false, 0, 0, false, false, 480'000, 479'000, 4, false, 480'000},
      {"play tab loops to 0", TALVENMainTab::play, false, 0, 0, true, false, 480'000, 479'900, 1, true, 0},
      {"create tab ends at the loop end", TALVENMainTab::create, false, 2, 6, false, false, 480'000, 287'800, 1, false, 288'000},
      {"create tab loops to the loop start", TALVENMainTab::create, true, 2, 6, true, false, 480'000, 287'800, 1, true, 96'000},
      {"create tab without loop end", TALVENMainTab::create, false, 2, 0, false, false, 480'000, 479'900, 1, false, 480'000},
      {"live input has no end", TALVENMainTab::play, false, 0, 0, false, true, 480'000, 479'900, 2, true, 479'900 + 1024},
      {"no content, no end", TALVENMainTab::play, false, 0, 0, false, false, 0, 1000, 2, true, 2024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    currentTab = c.tab;
    timelineLoopOn = c.loopOn;
    timelineLoopStart = c.loopStart;
    timelineLoopEnd = c.loopEnd;
    playerLoopOn = c.playerLoop;
    liveNoContentEnd = c.noContentEnd;
    mixer->maxFrames = c.content;
    // An empty string means success. From the second row on the engine is already running, and
    // starting it again must succeed as well.
    ASSERT_EQ(engine->startEngine(), "");
    transport->seek(c.from);
    pull();  // applies the seek; the transport stands
    ASSERT_EQ(playhead(), c.from);
    transport->play();
    pull(c.blocks);
    EXPECT_EQ(mixer->isPlaying.load(), c.expectPlaying);
    EXPECT_EQ(playhead(), c.expectPlayhead);
    // Some rows are still playing at this point. Without the pause, the next row's first block
    // would advance the playhead past the position it has just sought.
    transport->pause();
  }
}

TEST_F(TransportTest, PlayInTheCreateTabStartsInsideTheTimelineLoop) {
  currentTab = TALVENMainTab::create;
  timelineLoopOn = true;
  timelineLoopStart = 2;
  timelineLoopEnd = 6;
  mixer->maxFrames = 480'000;
  ASSERT_EQ(engine->startEngine(), "");
  // Pairs of sought position and expected start. The loop is half open: its start at 96,000 counts
  // as inside, while its end at 288,000 counts as outside and goes back to the start, as do
  // positions before the loop (10) and after it (336,000).
  const std::pair<int64_t, int64_t> cases[] = {
      {7 * 48'000, 96'000}, {3 * 48'000, 3 * 48'000}, {10, 96'000}, {6 * 48'000, 96'000}, {96'000, 96'000}};
  for (const auto& [from, expectStart] : cases) {
    SCOPED_TRACE(from);
    transport->pause();
    transport->seek(from);
    pull();
    transport->play();
    pull();
    // One block has been rendered since play, so the playhead stands 512 frames past the place
    // where playback began.
    EXPECT_EQ(playhead(), expectStart + 512);
  }
  // Outside the create tab the loop does not move the playhead.
  currentTab = TALVENMainTab::play;
  transport->pause();
  transport->seek(7 * 48'000);
  pull();
  transport->play();
  pull();
  EXPECT_EQ(playhead(), 7 * 48'000 + 512);
}

TEST_F(TransportTest, PlayPauseAndStop) {
  int engineTicks = 0, reactResets = 0, loudnessResets = 0, emptyLevels = 0, otherStops = 0;
  onEngineTick.fill([&] { ++engineTicks; });
  resetReactRuntimeHook.fill([&] { ++reactResets; });
  resetLiveLoudnessHook.fill([&] { ++loudnessResets; });
  // Adds 1 only for an empty list, so ordinary level updates do not count. Pausing must send
  // exactly one such list.
  onSpeakerLevels.fill([&](const std::vector<float>& levels) { emptyLevels += levels.empty(); });
  // Another player holds the claim before the mixer starts, so play() has someone to displace and
  // otherStops shows that it did.
  claimPlayback("ab", [&] { ++otherStops; });
  mixer->maxFrames = 480'000;

  EXPECT_FALSE(engine->isRunning());
  transport->play();
  EXPECT_TRUE(engine->isRunning()) << "play starts the output";
  EXPECT_EQ(otherStops, 1) << "play claims exclusive playback";
  EXPECT_TRUE(transport->timeDriver().isRunning());
  pull(3);
  EXPECT_EQ(playhead(), 1536);
  // The meters are set by hand, so the zero read after the pause must come from clearing and not
  // from a meter that was never written.
  for (auto& meter : mixer->voiceMeters().subspan(0, 4)) meter = 0.5f;

  transport->pause();
  EXPECT_FALSE(mixer->isPlaying.load());
  EXPECT_FALSE(transport->timeDriver().isRunning());
  EXPECT_EQ(emptyLevels, 1);
  pull(2);
  EXPECT_EQ(mixer->voiceMeters()[2].load(), 0.0f) << "the render thread clears the meters at its next block";
  EXPECT_EQ(playhead(), 1536) << "pause keeps the position";

  transport->play();
  pull();
  claimPlayback("ab", [&] { ++otherStops; });  // another player takes over: the mixer stops
  EXPECT_FALSE(mixer->isPlaying.load());
  EXPECT_EQ(reactResets, 1);
  EXPECT_EQ(loudnessResets, 1);
  // A block is rendered before the position is read, which also shows that the stopped transport
  // does not move on from 0.
  pull();
  EXPECT_EQ(playhead(), 0) << "stop goes back to the start";
  EXPECT_TRUE(engine->isRunning()) << "the output keeps running after stop";
  // The claim above captures the local otherStops by reference. Replacing it with an empty
  // callback keeps a later claim from writing to a variable that no longer exists.
  claimPlayback("ab", [] {});
}

// A chosen device that is gone never leaves "playing" without blocks: the
// output plays on the null device, as it does without any audio server.
TEST_F(TransportTest, AnOutputThatCannotStartPlaysOnTheNullDevice) {
  // The device is chosen first and the list swapped afterwards, so the chosen one is missing by
  // the time play() opens the output.
  engine->setOutputDevice(1);
  api->listed = std::vector<AudioBackendDevice>{{"other", 2, true}};
  transport->play();
  EXPECT_TRUE(mixer->isPlaying.load());
  EXPECT_TRUE(engine->output().isOnNullDevice());
  EXPECT_TRUE(engine->condition().noAudioServer);
  EXPECT_TRUE(transport->timeDriver().isRunning());
}

// Rates of 10 and 15 both give 1/15 s, which pins the lower limit from below and at its edge;
// higher rates pass through unchanged.
TEST_F(TransportTest, TheTimeDriverRunsAtTheVisualisationRateButNeverBelow15Hz) {
  const std::pair<double, double> cases[] = {{10, 1.0 / 15}, {15, 1.0 / 15}, {30, 1.0 / 30}, {50, 1.0 / 50},
                                             {60, 1.0 / 60}};
  for (const auto& [rate, interval] : cases) {
    SCOPED_TRACE(rate);
    visualisationRateHz = rate;
    transport->startTimeDriver();
    EXPECT_DOUBLE_EQ(timer->intervals.back(), interval);
  }
  // Each start replaces the schedule; pause ends it.
  EXPECT_EQ(timer->intervals.size(), 5u);
  transport->play();
  EXPECT_EQ(timer->intervals.size(), 6u);
  transport->pause();
  EXPECT_FALSE(timer->isActive());
}

// Loudness is read once per half the rate setting in ticks: 45 / 15 = 3 and 60 / 30 = 2. In the 10
// Hz row the driver ticks at 15 Hz but still reads every 5 ticks, giving 4 reads in 21 ticks.
// Speaker levels, time and the engine tick go out on every tick in every row.
TEST_F(TransportTest, TicksPublishTimeLevelsAndLoudnessAtTheirRates) {
  struct Case {
    double rate;
    int64_t sceneObjects;
    int ticks;
    int expectLoudnessReads, expectSpaceLevels;
  };
  const Case cases[] = {
      {30, 10, 45, 3, 45},    // loudness every 15 ticks at 30 Hz
      {60, 10, 60, 2, 60},    // every 30 ticks at 60 Hz
      {10, 10, 21, 4, 21},    // a 15 Hz driver reads every 5 ticks (the rate setting counts)
      {30, 300, 30, 2, 10},   // many scene objects: the space monitor gets every third tick
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.sceneObjects) + " objects");
    visualisationRateHz = c.rate;
    sceneObjectCount = c.sceneObjects;
    int loudness = 0, space = 0, speaker = 0, times = 0, engineTicks = 0;
    double lastTime = -1, lastProgress = -1;
    updateLiveLUFSHook.fill([&] { ++loudness; });
    // Only a list with all 16 channels counts, so an empty or short update would show up as a
    // missing tick.
    spaceMonitorLevelsHook.fill([&](const std::vector<float>& levels) { space += levels.size() == 16; });
    onSpeakerLevels.fill([&](const std::vector<float>& levels) { speaker += levels.size() == 16; });
    onTimeUpdate.fill([&](double t, double progress) {
      ++times;
      lastTime = t;
      lastProgress = progress;
    });
    onEngineTick.fill([&] { ++engineTicks; });
    // Each row gets its own driver, ticked by hand, so tick counts start from zero. The
    // transport's own driver is never started here and adds nothing to the counters.
    TALVENTimeDriver driver(*mixer, std::make_unique<ScriptedTimer>(), [this] { return clock; });
    mixer->maxFrames = 480'000;
    // No block is rendered, so the playhead stays put and the last tick must report 96,000 /
    // 48,000 = 2.0 s and a progress of 96,000 / 480,000 = 0.2.
    mixer->masterPlayhead = 96'000;
    mixer->isPlaying = true;
    for (int i = 0; i < c.ticks; ++i) {
      clock += TALVENTimeDriver::intervalFor(c.rate);
      driver.tick();
    }
    EXPECT_EQ(loudness, c.expectLoudnessReads);
    EXPECT_EQ(space, c.expectSpaceLevels);
    EXPECT_EQ(speaker, c.ticks);
    EXPECT_EQ(times, c.ticks);
    EXPECT_EQ(engineTicks, c.ticks);
    EXPECT_DOUBLE_EQ(lastTime, 2.0);
    EXPECT_DOUBLE_EQ(lastProgress, 0.2);
    EXPECT_DOUBLE_EQ(transportTime.load(), 2.0);

    mixer->isPlaying = false;
    driver.tick();
    EXPECT_EQ(times, c.ticks) << "a stopped transport ticks for nothing";
  }
}

// A removed buffer is freed once the render thread is done with it, at the
// time driver's next tick or when the output stops, without waiting for
// another retirement.
TEST_F(TransportTest, ARemovedBufferIsFreedAtTheNextTickOrWhenTheOutputStops) {
  for (const bool byTick : {true, false}) {
    SCOPED_TRACE(byTick ? "tick" : "output stop");
    mixer->maxFrames = 480'000;
    Samples content = ramp(48'000);
    const std::weak_ptr<std::vector<float>> watch = content;
    addObject(*mixer, "a", content);
    // Drops the test's own reference, so from here on the weak pointer shows whether the mixer
    // still holds the buffer.
    content.reset();
    mixer->updateAudibility();
    transport->play();
    pull(2);
    mixer->removeObject("a");
    EXPECT_FALSE(watch.expired()) << "the render thread may still read it";
    // Gives the render side blocks in which to let go of the buffer. Only after them may the tick
    // or the engine stop free it.
    pull(2);
    if (byTick) {
      // Fires the transport's own driver, which works because play() started its timer.
      timer->fire(1, clock);
    } else {
      // The pause ends the time driver, so no tick can free the buffer and stopping the engine has
      // to do it.
      transport->pause();
      engine->stopEngine();
    }
    EXPECT_TRUE(watch.expired());
    transport->stop();
  }
}

TEST_F(TransportTest, TicksReportGapsSlowBlocksRunawaysAndTheHeartbeat) {
  TALVENTimeDriver driver(*mixer, std::make_unique<ScriptedTimer>(), [this] { return clock; });
  mixer->isPlaying = true;
  // At 48 kHz this is the 1.5 s shown in the gap line. The budget follows from the block length:
  // 512 / 48,000 s is 10.7 ms, of which 8 ms is 75 %.
  mixer->masterPlayhead = 72'000;
  mixer->lastBlockFrames = 512;
  renderGapCount = 1;
  renderGapMaxMs = 100;
  rtMaxTicks = 8'000'000;  // 8 ms of a 10.7 ms block
  rtCmdTicks = 1'000'000;
  rtMixTicks = 7'000'000;
  driver.tick();
  EXPECT_EQ(log.startingWith("⚠️ GAPS"), std::vector<std::string>{"⚠️ GAPS: 1 (max 100ms) @ 1.5s"});
  EXPECT_EQ(renderGapCount.load(), 0);
  EXPECT_EQ(renderGapMaxMs.load(), 0);
  EXPECT_EQ(log.startingWith("⏱"),
            std::vector<std::string>{"⏱ RT max 8.0 ms (cmd 1.0 / mix 7.0) / Budget 10.7 ms (75 %)"});
  EXPECT_EQ(rtMaxTicks.load(), 0);

  // Within two seconds a slow block is not reported again; a fast one never is.
  clock += 1.0;
  rtMaxTicks = 9'000'000;
  driver.tick();
  clock += 1.5;
  rtMaxTicks = 1'000'000;
  driver.tick();
  EXPECT_EQ(log.startingWith("⏱").size(), 1u);
  EXPECT_EQ(rtMaxTicks.load(), 0);

  // Heartbeat: one per second; runaways every second second; the status line every ten.
  log.clear();
  // Set once and never raised again, yet about ten reports are expected: unlike the gap count,
  // this one is not used up by being reported.
  runawayCount = 3;
  runawayChannel = 4;
  runawayPeak = 12345.5f;
  voicesMixed = 7;
  for (auto& cell : workerWorkgroupStates) cell = 0;
  const int64_t start = driver.talvenHeartbeat;
  for (int second = 0; second < 20; ++second) {
    for (int i = 0; i < 30; ++i) {
      clock += 1.0 / 30;
      driver.tick();
    }
  }
  // Adding 1/30 repeatedly is not exact, so a beat may fall just inside or outside the 20 seconds;
  // hence the tolerance of one.
  EXPECT_NEAR(double(driver.talvenHeartbeat - start), 20.0, 1.0);
  const auto runaways = log.startingWith("RUNAWAY");
  EXPECT_NEAR(double(runaways.size()), 10.0, 1.0);
  EXPECT_EQ(runaways.front(), "RUNAWAY: 3 Bloecke genullt, zuletzt Kanal 4 Peak 12345.5");
  const auto beats = log.startingWith("♥");
  ASSERT_EQ(beats.size(), 2u);
  // Finding the text at position 0 makes this a prefix check. The figures between the fixed parts
  // are left out of the comparison.
  EXPECT_EQ(beats[0].rfind("♥ voices 7 · SLOW ", 0), 0u);
  EXPECT_NE(beats[0].find(" · WG 0"), std::string::npos);
}

TEST_F(TransportTest, ProbesMeasureTheRunningMixer) {
  api->listed = std::vector<AudioBackendDevice>{};  // the null device renders at real time
  std::vector<Samples> keep;
  for (int i = 0; i < 5; ++i) {
    keep.push_back(ramp(480'000, 1e-4f));
    addObject(*mixer, "p" + std::to_string(i), keep.back());
  }
  mixer->maxFrames = 480'000;
  mixer->updateAudibility();
  outputMuted = false;

  // Measuring while the transport stands still is not refused: it returns an empty result and logs
  // a warning.
  EXPECT_EQ(transport->probeMeasure(0.05), TALVENProbeMeasure{});
  EXPECT_EQ(log.startingWith("⚠️ probeMeasure"),
            std::vector<std::string>{"⚠️ probeMeasure: Transport gestoppt — messe Stille"});

  ASSERT_TRUE(transport->probeBegin());
  EXPECT_TRUE(outputMuted.load());
  // probeBegin() mutes the output and keeps the earlier setting here, which is what the test uses
  // at its end to put the mute back.
  EXPECT_FALSE(transport->probeMuteWas);
  EXPECT_FALSE(transport->timeDriver().isRunning());
  const auto begun = log.startingWith("probeBegin: ");
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_EQ(begun[0].rfind("probeBegin: Engine laeuft, 16 Kanaele, ", 0), 0u);

  const TALVENProbeMeasure result = transport->probeMeasure(0.2);
  EXPECT_GT(result.blocks, 0);
  EXPECT_EQ(result.voicesMixed, 5);
  EXPECT_GT(result.meanBlockMs, 0.0);
  const auto measured = log.startingWith("probeMeasure: ");
  ASSERT_EQ(measured.size(), 1u);
  // Voices and block count must match the returned result, but the measured times differ from run
  // to run, so only the text up to them is compared.
  EXPECT_EQ(measured[0].rfind("probeMeasure: 5 Voices, " + std::to_string(result.blocks) +
                                  " Bloecke à 512 Frames (10.7ms), mittel ",
                              0),
            0u);
  EXPECT_NE(measured[0].find(", chN 16, MC false, Worker "), std::string::npos);
  outputMuted = transport->probeMuteWas;
  engine->stopEngine();
}

// An empty device list alone does not stop a probe, which runs on the null device when no
// particular device was chosen. Here device 1 was chosen, and where play() would fall back to the
// null device, probeBegin() reports failure and leaves the mute as it found it.
TEST_F(TransportTest, AProbeWithoutAnOutputGivesUpAndRestoresTheMute) {
  engine->setOutputDevice(1);
  api->listed = std::vector<AudioBackendDevice>{};
  outputMuted = false;
  EXPECT_FALSE(transport->probeBegin());
  EXPECT_FALSE(outputMuted.load());
  EXPECT_EQ(log.startingWith("⚠️ Probe: "),
            std::vector<std::string>{"⚠️ Probe: Ausgabegeraet nicht verfuegbar — output device not available"});
}

TEST_F(TransportTest, DumpDescribesVoicesObjectsAndTheTransport) {
  std::vector<Samples> keep;
  for (int i = 0; i < 3; ++i) {
    keep.push_back(ramp(1000));
    addObject(*mixer, "d" + std::to_string(i), keep.back());
  }
  // Muting one of the three objects separates the counts in the dump: 3 used, but only 2 audible
  // and 2 with a voice. The transport never plays, so two rendered blocks still leave the playhead
  // at 0.
  mixer->setMuted("d1", true);
  mixer->updateAudibility();
  ASSERT_EQ(engine->startEngine(), "");
  pull(2);
  transport->dump("t");
  EXPECT_EQ(log.startingWith("DUMP"),
            std::vector<std::string>{"DUMP t: scanLimit 2 · aktiv 2 · owner 2 · obj used 3/aud 2/voiced 2 · mp 0 · "
                                     "playing false · pending 0 · blocks 2 || v0: ring false rf 0 vf -1 vt -1"});
}

// Uses the real timer, whose ticks arrive only while the Qt event loop is processed on this
// thread. The ten-second limit turns a timer that never fires into a failed check instead of a
// hang.
TEST(TimeDriverTimer, TheMainThreadTimerTicksUntilStopped) {
  auto timer = makeMainThreadTickTimer();
  int ticks = 0;
  timer->start(1.0 / 60, [&] { ++ticks; });
  EXPECT_TRUE(timer->isActive());
  QElapsedTimer wait;
  wait.start();
  while (ticks < 5 && wait.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_GE(ticks, 5);
  timer->stop();
  EXPECT_FALSE(timer->isActive());
  const int stopped = ticks;
  // Another pass over the event queue would deliver a tick that was already pending when the timer
  // stopped.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(ticks, stopped);
}

}  // namespace transport_test
