// The mixer's output engine: device list and log, switching by name, buffer
// sizes, configuration changes and the channel warning against a scripted audio
// API; the null device without any audio; and a scene played through the JACK
// server of scripts/test.sh, recorded by another client, against its offline render.
#include "support/jack_test_server.h"
#include "core/rig_state.h"
#include "core/scripted_dialogs.h"
#include "support/log_capture.h"
#include "mixer/output_engine.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"
#include "platform/jack_client_open.h"
#include "mixer_fixture.h"
#include "platform/audio_output_rtaudio.h"
#include "support/jack_output_device.h"
#include "support/jack_recorder.h"
#include "support/scripted_audio.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace output_engine_test {

using namespace mixertest;

namespace {

// Every test here drives the engine by hand against one scripted audio API. It changes what the
// API lists, calls the engine, then checks the log, the globals and the stream. The device
// settings are globals shared by the whole test program, so SetUp puts them back to known values.
class OutputEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    selectedOutputDevice = 0;
    lastOutputChannels = 16;
    outputDeviceList.clear();
    // Counts the calls and keeps the last channel number, so a test can tell that one switch led
    // to exactly one decision and on which count.
    decideBinauralOutputHook.fill([this](int64_t channels) {
      ++binauralDecisions;
      binauralChannels = channels;
    });
    // The tests go on using dialogs after this: they queue answers in alertAnswers and read
    // alertsShown.
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs));
    auto first = std::make_unique<ScriptedAudioBackend>("JACK");
    // The raw pointer is taken before ownership moves into the engine. It stays usable until
    // TearDown resets the engine.
    api = first.get();
    std::vector<std::unique_ptr<AudioBackend>> backends;
    backends.push_back(std::move(first));
    // Ids follow the place in this list, starting at 1: "system" is 1 and "usb" is 2. The third
    // value marks the default device.
    api->listed = std::vector<AudioBackendDevice>{{"system", 16, true}, {"usb", 8, false}};
    engine = std::make_unique<TALVENOutputEngine>(*mixer, pool, std::move(backends));
    // With the watching stopped, configuration changes are handled when a test calls
    // pollConfiguration itself, so each step sees exactly one poll.
    engine->stopWatching();
  }
  // The engine goes first because it works on the mixer and the pool. The hook captures this
  // fixture and has to be cleared before the fixture is gone. Calling this twice does no harm,
  // which the playback buffer test relies on.
  void TearDown() override {
    engine.reset();
    decideBinauralOutputHook.clear();
    setTalvenDialogs(nullptr);
  }
  // Returns 0 for a name that is not listed. Since 0 also means "no device chosen", a misspelt
  // name would select the default rather than fail.
  uint32_t idOf(const std::string& name) {
    for (const auto& device : engine->outputDevices())
      if (device.name == name) return device.id;
    return 0;
  }
  // Runs what the engine queued for the main thread (the alert), not its timers.
  void runQueued() { QCoreApplication::sendPostedEvents(); }

  // The mixer and the pool are declared before the engine, so they outlive it even without
  // TearDown.
  std::unique_ptr<TALVENVoiceMixer> mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENVoicePool pool;
  ScriptedAudioBackend* api = nullptr;
  std::unique_ptr<TALVENOutputEngine> engine;
  ScriptedDialogs::Script dialogs;
  int binauralDecisions = 0;
  // Starts at -1, which no device reports, so a missing call to the hook cannot pass for a real
  // count.
  int64_t binauralChannels = -1;
  // As a member it exists before SetUp runs, so it also holds what the engine logs while being
  // built. Tests clear it where only later lines count.
  LogCapture log;
};

}  // namespace

TEST_F(OutputEngineTest, ListsDevicesWithOutputsAndLogsEveryDevice) {
  // Three entries for three outcomes: a usable device, one without a name and one without outputs.
  // The last two are logged but stay out of outputDeviceList, and still use up ids 2 and 3.
  api->listed = std::vector<AudioBackendDevice>{{"system", 16, true}, {"", 2, false}, {"capture", 0, false}};
  engine->refreshOutputDevices();
  const std::vector<TALVENOutputDevice> expected = {{1, "system"}};
  EXPECT_EQ(outputDeviceList, expected);
  const std::vector<std::string> lines = {"🔊 [1] system — JACK, 16 out", "🔊 [2] ? — JACK, 2 out",
                                          "🔊 [3] capture — JACK, 0 out"};
  EXPECT_EQ(log.startingWith("🔊"), lines);

  log.clear();
  // No list at all, as opposed to an empty one. It has to give an empty device list and no log
  // lines.
  api->listed = std::nullopt;
  EXPECT_TRUE(engine->outputDevices().empty());
  engine->logOutputDevices();
  EXPECT_TRUE(log.startingWith("🔊").empty());
}

TEST_F(OutputEngineTest, SelectingByNameSwitchesOnlyToAKnownDevice) {
  ASSERT_EQ(engine->startEngine(), "");
  ASSERT_EQ(api->stream()->device(), "system");
  struct Case {
    const char* name;
    const char* expectDevice;
    uint32_t expectSelected;
  };
  // The cases share one engine and run in order. An expected selection of 0 also serves as the
  // mark for "nothing switched", so the names that must be ignored have to come before "usb",
  // while the selection is still 0.
  const Case cases[] = {{"", "system", 0}, {"nobody", "system", 0}, {"usb", "usb", 2}, {"system", "system", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("name '") + c.name + "'");
    // The count before the call, since the hook counter runs on through all cases.
    const int decisions = binauralDecisions;
    log.clear();
    engine->selectOutputDeviceNamed(c.name);
    EXPECT_EQ(selectedOutputDevice, c.expectSelected);
    // Stops the test here, because the next line reads through the pointer.
    ASSERT_NE(api->stream(), nullptr);
    EXPECT_EQ(api->stream()->device(), c.expectDevice);
    const bool switched = c.expectSelected != 0;
    EXPECT_EQ(binauralDecisions - decisions, switched ? 1 : 0);
    if (switched) {
      // "usb" has id 2 and 8 outputs; "system" has 16.
      EXPECT_EQ(binauralChannels, c.expectSelected == 2 ? 8 : 16);
    }
    EXPECT_EQ(log.startingWith("Output-Gerät gesetzt: ").size(), switched ? 1u : 0u);
    if (switched) {
      EXPECT_EQ(log.startingWith("Output-Gerät gesetzt: ")[0],
                "Output-Gerät gesetzt: " + std::to_string(c.expectSelected));
    }
    // Asks only that a switch leaves the flag set. The cases that switch nothing are not checked
    // for it.
    EXPECT_TRUE(engine->switchingDevice() || !switched);
  }
}

TEST_F(OutputEngineTest, PlaybackBufferStaysWithinTheDeviceRange) {
  struct Case {
    const char* name;
    bool anyDevice;
    std::optional<AudioBufferRange> range;
    uint32_t request;
    std::vector<std::string> expectLines;
    uint32_t expectFrames;
  };
  // The buffer starts at 512 frames. With a range of 14 to 4096, a request for 8 becomes 14 and
  // one for 9000 becomes 4096. Without a known range the request is taken as it is, and without a
  // device nothing is logged or set.
  const std::vector<Case> cases = {
      {"same size", true, AudioBufferRange{14, 4096}, 512, {"Playback-Buffer bleibt bei 512 Frames"}, 512},
      {"below the range", true, AudioBufferRange{14, 4096}, 8, {"Playback-Buffer: 512 -> 14 Frames (status 0)"}, 14},
      {"above the range", true, AudioBufferRange{14, 4096}, 9000,
       {"Playback-Buffer: 512 -> 4096 Frames (status 0)"}, 4096},
      {"range unknown", true, std::nullopt, 2048, {"Playback-Buffer: 512 -> 2048 Frames (status 0)"}, 2048},
      {"no device", false, AudioBufferRange{14, 4096}, 1024, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an engine still at 512 frames, so the fixture is rebuilt by hand, in
    // addition to the framework's own SetUp and TearDown around the whole test.
    SetUp();
    if (!c.anyDevice) api->listed = std::vector<AudioBackendDevice>{};
    api->range = c.range;
    log.clear();
    engine->setPlaybackBuffer(c.request);
    EXPECT_EQ(log.startingWith("Playback-Buffer"), c.expectLines);
    if (c.anyDevice) {
      // expectFrames is compared only when a device exists; the 0 in the last case is a filler.
      EXPECT_EQ(engine->output().bufferFrames(idOf("system")), c.expectFrames);
    }
    TearDown();
  }
}

TEST_F(OutputEngineTest, ConfigurationChangesRestartAndWarnOncePerNewReducedCount) {
  ASSERT_EQ(engine->startEngine(), "");
  mixer->isPlaying = true;
  engine->pollConfiguration();  // the first poll only takes note

  struct Step {
    const char* name;
    std::vector<AudioBackendDevice> devices;
    // engineRunning is the state before the poll, and playing is the mixer's transport. The two
    // differ in the last step.
    bool engineRunning, playing;
    std::vector<std::string> expectLines;  // "Audio-Gerät" and "Engine-Neustart" lines
    bool expectWarning;
  };
  // Each step starts from what the one before left behind. Two outputs warn after 16, a second
  // device with two does not, and going back to 16 lets the next stereo device warn again. The
  // final 8 warns because it is a reduced count different from the last 2.
  const std::vector<Step> steps = {
      {"nothing changed", {{"system", 16, true}, {"usb", 8, false}}, true, true, {}, false},
      {"a stereo default while playing",
       {{"system", 16, false}, {"usb", 8, false}, {"stereo A", 2, true}},
       true, true, {"Audio-Gerät gewechselt -> 2 Kanäle, Engine neu verbunden"}, true},
      {"another stereo default",
       {{"system", 16, false}, {"stereo B", 2, true}},
       true, true, {"Audio-Gerät gewechselt -> 2 Kanäle, Engine neu verbunden"}, false},
      {"back to 16 channels", {{"system", 16, true}}, true, true,
       {"Audio-Gerät gewechselt -> 16 Kanäle, Engine neu verbunden"}, false},
      {"stereo while stopped", {{"system", 16, false}, {"stereo A", 2, true}}, false, false,
       {"Audio-Gerät gewechselt (war gestoppt) -> 2 Kanäle"}, true},
      {"the transport alone counts as running", {{"system", 8, true}}, false, true,
       {"Audio-Gerät gewechselt -> 8 Kanäle, Engine neu verbunden"}, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // The engine is stopped here but not started again by the loop. In the last step it is still
    // stopped from the step before, and only the playing transport makes the poll start it.
    if (!step.engineRunning) engine->stopEngine();
    mixer->isPlaying = step.playing;
    api->listed = step.devices;
    log.clear();
    const size_t alertsBefore = dialogs.alertsShown.size();
    // An answer is queued only for an expected alert, so none is left over for a later step.
    if (step.expectWarning) dialogs.alertAnswers.push_back(0);
    const int decisions = binauralDecisions;
    engine->pollConfiguration();
    // The alert is queued for the main thread, so it has to be delivered before alertsShown is
    // counted.
    runQueued();

    std::vector<std::string> lines = log.startingWith("Audio-Gerät");
    EXPECT_EQ(lines, step.expectLines);
    const bool handled = !step.expectLines.empty();
    EXPECT_EQ(binauralDecisions - decisions, handled ? 1 : 0);
    if (handled) {
      EXPECT_EQ(binauralChannels, int64_t(engine->output().outputChannels())) << "the rig decides on the new count";
    }
    // After a handled change the engine runs if it ran before or the transport plays: false and
    // true give a running engine, false and false a stopped one. Without a change its state stays
    // as it was.
    EXPECT_EQ(engine->isRunning(), handled ? step.engineRunning || step.playing : step.engineRunning);
    const auto warnings = log.startingWith("⚠️ Output hat nur ");
    // These two checks end the test on a wrong count, because the lines below read the first
    // warning and the last alert.
    ASSERT_EQ(warnings.size(), step.expectWarning ? 1u : 0u);
    ASSERT_EQ(dialogs.alertsShown.size() - alertsBefore, step.expectWarning ? 1u : 0u);
    if (step.expectWarning) {
      // Takes the count from the last device, so a step that expects a warning must list its
      // default device last.
      const int64_t n = step.devices.back().outputChannels;
      EXPECT_EQ(warnings[0], "⚠️ Output hat nur " + std::to_string(n) +
                                 " Kanäle (Rig braucht 16) — räumliches Monitoring wird gedownmixt");
      EXPECT_EQ(dialogs.alertsShown.back().message, "dev_warn_title");
      EXPECT_EQ(dialogs.alertsShown.back().style, TALVENAlert::Style::warning);
    }
    if (handled) {
      // A handled change leaves the channel meters at zero, so no level of the old connection
      // stays on display, and it publishes the new device list.
      for (const auto& meter : mixer->channelMeters()) EXPECT_EQ(meter.load(), 0.0f);
      EXPECT_EQ(outputDeviceList, engine->outputDevices());
    }
  }
}

// The selected device unplugged: the failed restart is logged, the output
// plays on the null device meanwhile, and the device back plays on it again.
TEST_F(OutputEngineTest, ARestartThatFailsIsLoggedAndPlaysOnTheNullDeviceUntilTheDeviceIsBack) {
  engine->setOutputDevice(idOf("usb"));
  ASSERT_EQ(engine->startEngine(), "");
  // The first poll only records the configuration. Without it the unplugging below would be the
  // one taken note of, not a change.
  engine->pollConfiguration();
  // The switching flag clears while events are processed, and a poll made before that is ignored.
  // The wait is limited to ten seconds.
  QElapsedTimer wait;
  wait.start();
  while (engine->switchingDevice() && wait.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_FALSE(engine->switchingDevice());

  api->listed = std::vector<AudioBackendDevice>{{"system", 16, true}};  // the selected device is unplugged
  engine->pollConfiguration();
  EXPECT_EQ(log.startingWith("Engine-Neustart nach Gerätewechsel fehlgeschlagen: ").size(), 1u);
  EXPECT_TRUE(engine->output().isOnNullDevice());
  EXPECT_TRUE(engine->condition().noAudioServer);
  // The error tag does not stand at the start of the line, so the whole line is searched instead
  // of its beginning.
  const auto errors = log.lines();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
    return line.find("❌ TALVEN ERROR] Engine-Neustart") != std::string::npos;
  }));

  // "usb" comes back in second place and so gets id 2 again, the one still selected. It now has 2
  // outputs instead of 8.
  api->listed = std::vector<AudioBackendDevice>{{"system", 16, true}, {"usb", 2, false}};
  engine->pollConfiguration();
  EXPECT_TRUE(engine->isRunning());
  EXPECT_FALSE(engine->output().isOnNullDevice());
  EXPECT_FALSE(engine->condition().noAudioServer);
}

TEST_F(OutputEngineTest, AChangeRightAfterADeviceSwitchIsIgnored) {
  ASSERT_EQ(engine->startEngine(), "");
  engine->pollConfiguration();
  engine->setOutputDevice(idOf("usb"));
  ASSERT_TRUE(engine->switchingDevice());
  // The device drops from 8 to 2 outputs while the switch is still under way, and the poll must
  // not react to it.
  api->listed = std::vector<AudioBackendDevice>{{"system", 16, true}, {"usb", 2, false}};
  engine->pollConfiguration();
  EXPECT_TRUE(log.startingWith("Audio-Gerät").empty());

  QElapsedTimer wait;
  wait.start();
  while (engine->switchingDevice() && wait.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_FALSE(engine->switchingDevice());
  // Six differs from both the 8 and the 2 seen before, so this poll has a change to report
  // whichever of them the engine had noted. The single line and single alert show that the ignored
  // 2 was not reported late.
  api->listed = std::vector<AudioBackendDevice>{{"system", 16, true}, {"usb", 6, false}};
  dialogs.alertAnswers.push_back(0);
  engine->pollConfiguration();
  runQueued();
  EXPECT_EQ(log.startingWith("Audio-Gerät"),
            std::vector<std::string>{"Audio-Gerät gewechselt -> 6 Kanäle, Engine neu verbunden"});
  EXPECT_EQ(dialogs.alertsShown.size(), 1u);
}

TEST_F(OutputEngineTest, AStereoDeviceAtStartUpIsNoConfigurationChange) {
  api->listed = std::vector<AudioBackendDevice>{{"headphones", 2, true}};
  ASSERT_EQ(engine->startEngine(), "");
  EXPECT_EQ(engine->output().outputChannels(), 2u);
  // The first poll takes note and the next two find the same device, so none of them has a change
  // to handle.
  for (int i = 0; i < 3; ++i) engine->pollConfiguration();
  runQueued();
  EXPECT_TRUE(log.startingWith("Audio-Gerät").empty());
  EXPECT_TRUE(log.startingWith("⚠️ Output hat nur").empty());
  EXPECT_TRUE(dialogs.alertsShown.empty());
  // The last channel count moves only with a handled change, so starting on a stereo device leaves
  // it at 16.
  EXPECT_EQ(lastOutputChannels, 16);
}

TEST_F(OutputEngineTest, WithoutAnyAudioTheMixerRunsOnTheNullDeviceAndSaysSoOnce) {
  api->listed = std::vector<AudioBackendDevice>{};
  // Two starts of the same engine, to show that the null device is announced once and not at every
  // start.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(engine->startEngine(), "");
    EXPECT_TRUE(engine->output().isOnNullDevice());
    // Read after the start, so the three blocks waited for come from this round and prove that the
    // null device drives the mixer.
    const int64_t blocks = mixer->blocksSeen.load();
    while (mixer->blocksSeen.load() < blocks + 3) std::this_thread::yield();
    EXPECT_EQ(mixer->lastBlockFrames.load(), 512);
    engine->stopEngine();
  }
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("null device") != std::string::npos; }),
            1);
}

// What the chips warn of: a rig wider than a stereo device, and no server at
// all, noted at a start, a switch and a configuration change.
TEST_F(OutputEngineTest, TheConditionNamesARigWiderThanTheDeviceAndAMissingServer) {
  // The rig is a global, so it is kept here and put back at the end of the test.
  const std::vector<TALVENRigSpeaker> rig = TALVEN_RIG_SPEAKERS;
  TALVEN_RIG_SPEAKERS.assign(16, TALVENRigSpeaker{});
  api->listed = std::vector<AudioBackendDevice>{{"system", 16, true}, {"usb", 2, false}};
  ASSERT_EQ(engine->startEngine(), "");
  // The values are, in order, whether the audio server is missing, the device's outputs and the
  // rig's width.
  EXPECT_EQ(engine->condition(), (TALVENOutputCondition{false, 16, 16}));
  EXPECT_FALSE(engine->condition().rigWiderThanDevice());
  engine->stopEngine();

  engine->setOutputDevice(idOf("usb"));
  // Choosing a device updates the condition while the engine is still stopped; the start below
  // must leave it the same.
  EXPECT_EQ(engine->condition(), (TALVENOutputCondition{false, 2, 16}));
  EXPECT_TRUE(engine->condition().rigWiderThanDevice());
  ASSERT_EQ(engine->startEngine(), "");
  EXPECT_EQ(engine->condition(), (TALVENOutputCondition{false, 2, 16}));
  EXPECT_EQ(engine->devicePeriod(), api->stream()->bufferFrames());
  engine->stopEngine();

  api->listed = std::vector<AudioBackendDevice>{};
  // Zero drops the choice and follows the default again. With nothing listed, the missing server
  // is noted before any start.
  engine->setOutputDevice(0);
  EXPECT_TRUE(engine->condition().noAudioServer);
  ASSERT_EQ(engine->startEngine(), "");
  EXPECT_TRUE(engine->output().isOnNullDevice());
  EXPECT_EQ(engine->condition(), (TALVENOutputCondition{true, 0, 16}));
  // The rig's 16 is more than the device's 0, but without a server only the missing server is to
  // be shown, not a rig that is too wide.
  EXPECT_FALSE(engine->condition().rigWiderThanDevice());
  engine->stopEngine();
  TALVEN_RIG_SPEAKERS = rig;
}

namespace {

// A static scene of `voices` objects around the listener, content from frame 0.
void buildScene(TALVENVoiceMixer& m, int voices, std::vector<Samples>& keep) {
  // Ten seconds at 48 kHz, longer than the three seconds of content each object gets.
  m.maxFrames = 10 * 48'000;
  for (int i = 0; i < voices; ++i) {
    keep.push_back(ramp(3 * 48'000, 2e-5f * float(i % 5 + 1)));
    // Each object is turned 2.39996 rad, about 137.5°, from the one before, which spreads them
    // around the listener instead of stacking them. Heights cycle through -0.3, 0 and 0.3.
    const float angle = float(i) * 2.39996f;
    addObject(m, "obj" + std::to_string(i), keep.back(), 1.5f * std::cos(angle), 0.3f * float(i % 3) - 0.3f,
              1.5f * std::sin(angle));
  }
  // Called once all objects are in, so that they have their voices before the first block.
  m.updateAudibility();
}

}  // namespace

TEST(OutputEngineJack, ASceneRecordedThroughJackEqualsItsOfflineRender) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  for (const int voices : {12, 80}) {  // the render thread alone, and the worker pool
    SCOPED_TRACE(std::to_string(voices) + " voices");
    // The process id keeps client names apart when several test runs share a server.
    const std::string recorderName = "talven-rec-" + std::to_string(getpid());
    constexpr size_t kFrames = 48'000;
    // The recorder is itself a JACK client with 16 inputs, so the engine lists it as an output
    // device and can play straight into it.
    JackRecorder recorder(recorderName, 16);
    ASSERT_TRUE(recorder.ok());
    // The offline render uses the same block size, because the two are compared sample by sample.
    const int period = int(recorder.period());

    auto live = std::make_unique<TALVENVoiceMixer>();
    std::vector<Samples> keep;
    buildScene(*live, voices, keep);
    TALVENOutputEngine engine(*live, TALVENVoicePool::shared(),
                              systemAudioBackends("talven-mix-" + std::to_string(getpid())));
    engine.stopWatching();
    const uint32_t recorderId = jacktest::listedDeviceId(engine, recorderName);
    ASSERT_NE(recorderId, 0u);
    engine.setOutputDevice(recorderId);
    ASSERT_EQ(engine.startEngine(), "");
    ASSERT_FALSE(engine.output().isOnNullDevice());
    // The engine must already be rendering silence before play is set, so that the recording
    // starts with silence and the scene from its first frame.
    ASSERT_TRUE(jacktest::waitForSilentBlocks(*live));
    // The extra quarter, 12,000 frames, leaves room for the silence before the scene arrives. Play
    // is set from the callback, once recording is under way.
    const auto recorded = recorder.record(kFrames + kFrames / 4, [&] { live->isPlaying = true; });
    engine.stopEngine();
    ASSERT_TRUE(recorded);

    auto offline = std::make_unique<TALVENVoiceMixer>();
    std::vector<Samples> keepOffline;
    buildScene(*offline, voices, keepOffline);
    // Four silent blocks before play, as the live mixer had run silent blocks too. The scene then
    // starts from the same state in both.
    renderOffline(*offline, 4 * period, period);
    offline->isPlaying = true;
    const RenderPlanes expected = renderOffline(*offline, int64_t(kFrames), period);

    const auto& planes = *recorded;
    // The recording is lined up by the first sample on channel 0 that is not zero.
    size_t first = 0;
    while (first < planes[0].size() && planes[0][first] == 0.0f) ++first;
    ASSERT_LT(first + kFrames, planes[0].size());
    // If the offline render began with a zero, the search above would skip real content and the
    // two would be shifted against each other.
    ASSERT_NE(expected[0][0], 0.0f);
    for (int c = 0; c < 16; ++c)
      for (size_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(planes[size_t(c)][first + i], expected[size_t(c)][i]) << "channel " << c << " frame " << i;
  }
}

namespace {

using testenv::PrivateJackServer;

// Whether an API after JACK offers an output device here (a desktop's PulseAudio).
bool otherAudioPresent() {
  auto backends = systemAudioBackends("talven-probe");
  // Starts at 1 to leave out JACK, which comes first. An API that gives no list, or an empty one,
  // does not count as present.
  for (size_t i = 1; i < backends.size(); ++i)
    if (const auto listed = backends[i]->devices(); listed && !listed->empty()) return true;
  return false;
}

}  // namespace

TEST(OutputEngineJackServer, WhenTheServerGoesAwayTheMixerKeepsRunningWithoutIt) {
  ASSERT_TRUE(testenv::toolInstalled("jackd"));
  PrivateJackServer server(48'000);
  ASSERT_TRUE(server.running()) << "a JACK server of the test's own did not start";
  LogCapture log;
  auto mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENOutputEngine engine(*mixer, TALVENVoicePool::shared(),
                            systemAudioBackends("talven-gone-" + std::to_string(getpid())));
  engine.stopWatching();
  ASSERT_EQ(engine.startEngine(), "");
  EXPECT_FALSE(engine.output().isOnNullDevice());
  EXPECT_EQ(engine.output().outputChannels(), 16u);
  // Takes note of the running server, so that its loss counts as a change.
  engine.pollConfiguration();
  const int64_t before = mixer->blocksSeen.load();
  while (mixer->blocksSeen.load() < before + 4) std::this_thread::yield();

  server.stop();
  // Losing the server takes time to show, so the poll is repeated every 50 ms for up to five
  // seconds, until the change is logged.
  for (int attempt = 0; attempt < 100 && log.startingWith("Audio-Gerät").empty(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    engine.pollConfiguration();
  }
  // The line names 16 channels even where the mixer has moved to the null device.
  EXPECT_EQ(log.startingWith("Audio-Gerät"),
            std::vector<std::string>{"Audio-Gerät gewechselt -> 16 Kanäle, Engine neu verbunden"});
  EXPECT_TRUE(engine.isRunning());
  // On a machine with another audio API the engine may move to that one, so the null device is
  // expected only where there is none.
  if (!otherAudioPresent()) {
    EXPECT_TRUE(engine.output().isOnNullDevice());
    EXPECT_EQ(log.startingWith("No audio output device").size(), 1u);
  }
  // Counted anew after the restart, so the four blocks can only come from the output that replaced
  // JACK.
  const int64_t after = mixer->blocksSeen.load();
  while (mixer->blocksSeen.load() < after + 4) std::this_thread::yield();  // still rendering
  engine.stopEngine();
}

// A server at another rate than the mixer's 48 kHz plays the mixer resampled,
// followed as the system's default and chosen by name alike: never the silent
// null device or the next audio API.
TEST(OutputEngineJackServer, AServerAtAnotherRatePlaysResampled) {
  ASSERT_TRUE(testenv::toolInstalled("jackd"));
  PrivateJackServer server(44'100);
  ASSERT_TRUE(server.running()) << "a JACK server of the test's own did not start";
  auto mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENOutputEngine engine(*mixer, TALVENVoicePool::shared(),
                            systemAudioBackends("talven-rate-" + std::to_string(getpid())));
  engine.stopWatching();
  // The default goes first, because a chosen device stays chosen for the next start.
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "chosen by name" : "the default");
    // at() throws on an empty list, which fails the test instead of reading past the end.
    if (chosen) engine.setOutputDevice(engine.outputDevices().at(0).id);
    ASSERT_EQ(engine.startEngine(), "");
    EXPECT_FALSE(engine.output().isOnNullDevice());
    EXPECT_EQ(engine.output().deviceSampleRate(), 44'100u);
    engine.stopEngine();
  }
}

// While the mixer plays through JACK, watching for device changes costs the
// server nothing: the running stream's own client lists the devices, and only
// after its callbacks told it that clients or ports came or went.
TEST(OutputEngineJackServer, WatchingWhilePlayingOpensNoClientAndStillSeesNewDevices) {
  ASSERT_TRUE(testenv::toolInstalled("jackd"));
  PrivateJackServer server(48'000);
  ASSERT_TRUE(server.running()) << "a JACK server of the test's own did not start";
  // An observer of its own counts the clients that register.
  struct Observer {
    jack_client_t* client = nullptr;
    // Atomic because JACK calls back on a thread of its own while the test reads the count.
    std::atomic<int> registrations{0};
    Observer() {
      jack_status_t status{};
      // JackNoStartServer makes the open fail when no server runs, rather than launch another one.
      client = openJackClient("talven-observer", JackNoStartServer, &status);
      if (!client) return;
      // JACK wants callbacks set before the client is activated. This one also reports clients
      // that leave, with registered at 0, and those are not counted.
      jack_set_client_registration_callback(
          client, [](const char*, int registered, void* self) {
            if (registered) static_cast<Observer*>(self)->registrations.fetch_add(1);
          },
          this);
      jack_activate(client);
    }
    ~Observer() {
      // Closing the client ends its callbacks before the counter they write to is destroyed.
      if (client) jack_client_close(client);
    }
  } observer;
  ASSERT_NE(observer.client, nullptr);

  auto mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENOutputEngine engine(*mixer, TALVENVoicePool::shared(),
                            systemAudioBackends("talven-watch-" + std::to_string(getpid())));
  engine.stopWatching();
  ASSERT_EQ(engine.startEngine(), "");
  ASSERT_FALSE(engine.output().isOnNullDevice());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the start's own clients are announced
  const int before = observer.registrations.load();
  for (int poll = 0; poll < 5; ++poll) {
    engine.pollConfiguration();
    EXPECT_FALSE(engine.outputDevices().empty());
  }
  // Registrations are announced with a delay, so a client opened by one of the polls gets time to
  // show up before the count is compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(observer.registrations.load(), before) << "a poll opened a client";

  // Asks for the list up to 100 times, 20 ms apart, and returns as soon as the newcomer's presence
  // matches what is wanted. After about two seconds it gives up and returns false.
  const auto listsDevice = [&](bool wanted) {
    for (int look = 0; look < 100; ++look) {
      const auto devices = engine.outputDevices();
      const bool found = std::any_of(devices.begin(), devices.end(),
                                     [](const auto& d) { return d.name == "talven-newcomer"; });
      if (found == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  {
    // The recorder lives only in this block. Leaving it closes the client, which is the departure
    // looked for next.
    JackRecorder newcomer("talven-newcomer", 4);
    ASSERT_TRUE(newcomer.ok());
    EXPECT_TRUE(listsDevice(true)) << "a device that arrives is seen";
  }
  EXPECT_TRUE(listsDevice(false)) << "a device that leaves is seen";
  // Exactly one more than before: listing devices while the newcomer came and went opened no
  // client either.
  EXPECT_EQ(observer.registrations.load(), before + 1) << "only the newcomer registered";
  engine.stopEngine();
}

}  // namespace output_engine_test
