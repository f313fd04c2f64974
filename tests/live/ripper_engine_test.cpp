// The recorder on the JACK test server, with a JackTonePlayer as the device:
// its refusals and failures by their texts, the server's own refusals among
// them and those of client and activation through calls that refuse; armed
// channels naming the files;
// a take equal to the played ramp in 24 bits (NumPy, ffprobe); a 44.1 kHz
// capture written at 48 kHz (sox); old takes out of the way (trash-list);
// owners that cannot end each other's takes.
#include "inactive_program.h"
#include "live/capture_devices.h"
#include "live/rip_consent.h"
#include "live/ripper_engine.h"
#include "live/ripper_model.h"
#include "live_services_fixture.h"
#include "platform/jack_capture.h"
#include "rip_fixture.h"
#include "support/file_size_limit.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/permission_checks.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <cmath>
#include <filesystem>
#include <jack/jack.h>
#include <limits>
#include <numbers>

namespace ripper_engine_test {

namespace fs = std::filesystem;

namespace {

uint32_t idOf(const std::string& client) { return TALVENCaptureDevices::shared().idForClient(client); }

std::string freshFolder(const std::string& name) {
  const std::string folder = QDir::homePath().toStdString() + "/Music/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

QString q(const std::string& text) { return QString::fromStdString(text); }

std::vector<std::string> wavFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct StoppedAfter {
  RipperEngine& engine;
  ~StoppedAfter() { engine.stop(QString(engine.owner())); }
};

}  // namespace

TEST(RipperEngine, RefusalsAndFailuresSayWhatHappened) {
  RipperEngine engine(TALVENCaptureDevices::shared());
  const QString folder = q(freshFolder("rip-failures"));
  // The tests' default server does not exist.
  EXPECT_EQ(engine.start("a", idOf("ToneA"), 2, {0}, folder, "take", false, 48000, 48000), "no HAL unit");
  EXPECT_FALSE(engine.recording() || engine.monitoring());

  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 16);
  ASSERT_TRUE(tone.ok());
  const struct {
    std::vector<int64_t> armed;
    QString prefix;
    bool monitor;
    uint32_t device;
    int64_t channels;
    QString text;
  } cases[] = {
      {{0}, "a/b", false, idOf("ToneA"), 16, "bad prefix"},
      {{0}, "a\\b", false, idOf("ToneA"), 16, "bad prefix"},
      {{0}, QString("a") + QChar(0) + "b", false, idOf("ToneA"), 16, "bad prefix"},
      {{0}, "..", false, idOf("ToneA"), 16, "bad prefix"},
      {{0}, ".hidden", false, idOf("ToneA"), 16, "bad prefix"},
      {{40, -1}, "take", false, idOf("ToneA"), 16, "no channels armed"},
      {{0}, "take", false, idOf("GoneClient"), 16, "set device failed"},
      // More ports than the server holds.
      {{}, "", true, idOf("ToneA"), 5000, "set format failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " " + c.prefix.toStdString());
    EXPECT_EQ(engine.start("a", c.device, c.channels, c.armed, folder, c.prefix, c.monitor, 48000, 48000), c.text);
    EXPECT_FALSE(engine.recording() || engine.monitoring());
  }
  EXPECT_TRUE(wavFiles(folder.toStdString()).empty()) << "a refused start makes nothing";
  // "no channels armed" left the new fields; monitoring the same list meters every channel.
  ASSERT_EQ(engine.start("a", idOf("ToneA"), 16, {40}, folder, "take", false, 0, 48000), "no channels armed");
  EXPECT_EQ(engine.deviceRate(), 48000.0);
  EXPECT_EQ(engine.levels().size(), 16u);
  ASSERT_EQ(engine.start("a", idOf("ToneA"), 16, {40}, QDir::tempPath(), "", true, 0, 48000), "");
  StoppedAfter stopped{engine};
  EXPECT_TRUE(engine.monitoring());
  EXPECT_EQ(engine.meterChannels().size(), 16u);
  EXPECT_EQ(engine.start("a", idOf("ToneA"), 16, {0}, folder, "take", false, 0, 48000), "already running");
  EXPECT_TRUE(engine.monitoring());
  engine.stop("a");

  // A folder that takes no files.
  const PermissionChecks permissions;
  const std::string locked = freshFolder("rip-locked");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(engine.start("a", idOf("ToneA"), 16, {0, 1}, q(locked), "take", false, 0, 48000), "writer create failed");
  EXPECT_FALSE(engine.recording());
  fs::permissions(locked, fs::perms::owner_all);
}

// The server refuses the connection to a device whose program has registered
// its outputs but not started: "start failed", the engine idle and the capture
// client gone; once the program runs, the take starts.
TEST(RipperEngine, AConnectionTheServerRefusesFailsTheStart) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  RipperEngine engine(TALVENCaptureDevices::shared());
  const QString folder = q(freshFolder("rip-refused-connection"));
  {
    const livetest::InactiveProgram idle("Idle", 1);
    ASSERT_TRUE(idle.client);
    EXPECT_EQ(engine.start("a", idOf("Idle"), 1, {0}, folder, "take", false, 0, 48000), "start failed");
    EXPECT_FALSE(engine.recording() || engine.monitoring());
    const char** ours = jack_get_ports(idle.client, "^talven Rip", nullptr, 0);
    EXPECT_EQ(ours, nullptr) << ours[0];
    jack_free(ours);
  }
  const JackTonePlayer idle("Idle", 1);
  ASSERT_TRUE(idle.ok());
  EXPECT_EQ(engine.start("a", idOf("Idle"), 1, {0}, folder, "take", false, 0, 48000), "");
  EXPECT_TRUE(engine.recording());
  engine.stop("a");
}

// The server refuses a client only when its client table is full, and an
// activation only when its graph cannot move; calls that refuse stand in for
// both on the real server: "unit new failed" and "init failed", for a take and
// for a monitor run, the engine idle and no port of ours left; once the calls
// go through, the same engine records.
TEST(RipperEngine, AClientOrActivationTheServerRefusesFailsTheStart) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 2);
  ASSERT_TRUE(tone.ok());
  const livetest::InactiveProgram probe("RipProbe", 0);
  ASSERT_TRUE(probe.client);
  const auto ourPorts = [&] {
    const char** ports = jack_get_ports(probe.client, "^talven Rip", nullptr, 0);
    size_t count = 0;
    while (ports && ports[count]) ++count;
    jack_free(ports);
    return count;
  };

  const JackCaptureCalls server = serverJackCaptureCalls();
  bool refuseClient = false, refuseActivation = false;
  size_t portsWhenRefused = 0;
  RipperEngine engine(TALVENCaptureDevices::shared(), JackCaptureCalls{
      [&](const std::string& name, jack_status_t* status) -> jack_client_t* {
        if (!refuseClient) return server.openClient(name, status);
        *status = jack_status_t(JackFailure | JackServerError);
        return nullptr;
      },
      [&](jack_client_t* client) {
        if (!refuseActivation) return server.activate(client);
        portsWhenRefused = ourPorts();
        return -1;
      }});
  const QString folder = q(freshFolder("rip-refused-client"));
  const struct {
    bool client, activation, monitor;
    const char* text;
  } cases[] = {
      {true, false, false, "unit new failed"},
      {true, false, true, "unit new failed"},
      {false, true, false, "init failed"},
      {false, true, true, "init failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.monitor ? ", monitor" : ", take"));
    refuseClient = c.client;
    refuseActivation = c.activation;
    portsWhenRefused = 0;
    EXPECT_EQ(engine.start("a", idOf("ToneA"), 2, {0, 1}, folder, "take", c.monitor, 0, 48000), c.text);
    EXPECT_FALSE(engine.recording() || engine.monitoring());
    EXPECT_EQ(engine.owner(), "");
    if (c.activation) {
      EXPECT_EQ(portsWhenRefused, 2u) << "the client had its ports when it was refused";
    }
    EXPECT_EQ(ourPorts(), 0u) << "no port of ours is left";
  }
  refuseClient = refuseActivation = false;
  EXPECT_EQ(engine.start("a", idOf("ToneA"), 2, {0, 1}, folder, "take", false, 0, 48000), "");
  EXPECT_TRUE(engine.recording());
  EXPECT_EQ(ourPorts(), 2u);
  engine.stop("a");
  EXPECT_EQ(ourPorts(), 0u);
}

TEST(RipperEngine, ArmedChannelsNameTheFilesAndATakeIsTheRampIn24Bits) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 16);
  ASSERT_TRUE(tone.ok());
  RipperEngine engine(TALVENCaptureDevices::shared());
  const std::string folder = freshFolder("rip-ramp");
  ASSERT_EQ(engine.start("a", idOf("ToneA"), 16, {5, 1, 40}, q(folder), "take", false, 0, 48000), "");
  StoppedAfter stopped{engine};
  EXPECT_EQ(engine.armed(), (std::vector<int64_t>{1, 5}));
  EXPECT_EQ(engine.deviceRate(), 48000.0);
  constexpr size_t frames = 96'000;
  JackTonePlayer::Planes planes(16, std::vector<float>(frames, 0.0f));
  planes[1] = riptest::ramp(frames, 1);
  planes[5] = riptest::ramp(frames, 5);
  planes[7] = std::vector<float>(frames, 0.5f);  // not armed: never measured
  bool metered = false, unarmedMetered = false;
  ASSERT_TRUE(riptest::playWhole(tone, planes, [&](const auto& done) {
    return riptest::waitFor([&] {
      metered = metered || engine.levels()[5] > 0.0f;
      unarmedMetered = unarmedMetered || engine.levels()[7] > 0.0f;
      return done();
    });
  }));
  EXPECT_TRUE(metered);
  EXPECT_FALSE(unarmedMetered);
  ASSERT_TRUE(riptest::waitFor([&] { return engine.counters().flushedFrames.load() >= int64_t(frames); }));
  engine.stop("a");
  EXPECT_EQ(engine.levels(), std::vector<float>(16, 0.0f));
  EXPECT_EQ(engine.counters().overruns.load(), 0u);
  EXPECT_EQ(engine.counters().writeErrors.load(), 0u);

  EXPECT_EQ(wavFiles(folder), (std::vector<std::string>{"take_02.wav", "take_06.wav"}));
  for (const int channel : {1, 5}) {
    const std::string path = folder + "/take_0" + std::to_string(channel + 1) + ".wav";
    SCOPED_TRACE(path);
    EXPECT_EQ(riptest::probed(path), "pcm_s24le 48000 1 ");
    EXPECT_EQ(riptest::rampMismatch(riptest::wav24Samples(path), channel, frames), "");
  }
}

TEST(RipperEngine, ACaptureAt44100HzIsWrittenAt48000HzWithItsLevelAndPitch) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 1);
  ASSERT_TRUE(tone.ok());
  RipperEngine engine(TALVENCaptureDevices::shared());
  const std::string folder = freshFolder("rip-44k");
  // The engine takes the capture rate it is given: the samples are a 44.1 kHz stream.
  ASSERT_EQ(engine.start("a", idOf("ToneA"), 1, {0}, q(folder), "sine", false, 44100, 48000), "");
  StoppedAfter stopped{engine};
  std::vector<float> sine(3 * 44'100);
  const double amplitude = std::pow(10.0, -6.0 / 20.0);
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = float(amplitude * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 44100.0));
  ASSERT_TRUE(riptest::playWhole(tone, {sine}, [](const auto& done) { return riptest::waitFor(done); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  engine.stop("a");

  const std::string path = folder + "/sine_01.wav";
  EXPECT_EQ(riptest::probed(path), "pcm_s24le 48000 1 ");
  // The middle second of the sine, away from its edges.
  std::string stat;
  testenv::run("sox '" + path + "' -n silence 1 0.001 0.1% trim 0.5 1 stat 2>&1", &stat);
  const auto value = [&](const std::string& name) {
    const size_t at = stat.find(name);
    return at == std::string::npos ? NAN : testenv::numberIn(stat.substr(stat.find(':', at) + 1));
  };
  EXPECT_NEAR(20 * std::log10(value("Maximum amplitude")), 20 * std::log10(0.501), 0.05) << stat;
  EXPECT_NEAR(20 * std::log10(value("RMS     amplitude")), 20 * std::log10(0.354), 0.05) << stat;
  EXPECT_NEAR(value("Rough   frequency"), 1000.0, 10.0) << stat;
}

TEST(RipperEngine, AnOldTakeInAUserFolderGoesToTheTrashAndInOurOwnIsDeleted) {
  ASSERT_TRUE(testenv::toolInstalled("trash-list"));
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 2);
  ASSERT_TRUE(tone.ok());
  const std::string user = freshFolder("rip-trash-" + std::to_string(QDateTime::currentMSecsSinceEpoch()));
  const std::string own = QDir::tempPath().toStdString() + "/rip-own";
  fs::create_directories(own);
  for (const std::string& folder : {user, own}) {
    std::ofstream(folder + "/take_01.wav") << "old take";
    RipperEngine engine(TALVENCaptureDevices::shared());
    ASSERT_EQ(engine.start("a", idOf("ToneA"), 2, {0}, q(folder), "take", false, 0, 48000), "");
    engine.stop("a");
    EXPECT_GT(fs::file_size(folder + "/take_01.wav"), 8u);
  }
  const std::string trash = testenv::commandOutput("trash-list");
  EXPECT_NE(trash.find(user + "/take_01.wav\n"), std::string::npos) << trash;
  EXPECT_EQ(trash.find(own + "/take_01.wav\n"), std::string::npos) << trash;
}

TEST(RipperEngine, AnotherOwnerCannotEndATakeButMayEndAMonitorRunAndTheOwnerHears) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 2);
  ASSERT_TRUE(tone.ok());
  RipperEngine engine(TALVENCaptureDevices::shared());
  QSignalSpy ended(&engine, &RipperEngine::runEnded);
  const std::string folder = freshFolder("rip-owners");
  ASSERT_EQ(engine.start("ripPane", idOf("ToneA"), 2, {0}, q(folder), "take", false, 0, 48000), "");
  EXPECT_EQ(engine.start("arrayRecorder", idOf("ToneA"), 2, {}, QDir::tempPath(), "", true, 0, 48000),
            "already running");
  EXPECT_FALSE(engine.stop("arrayRecorder"));
  EXPECT_TRUE(engine.recording());
  EXPECT_TRUE(engine.stop("ripPane"));
  EXPECT_EQ(ended.count(), 0) << "an owner's own stop tells it nothing";

  ASSERT_EQ(engine.start("ripPane", idOf("ToneA"), 2, {}, QDir::tempPath(), "", true, 0, 48000), "");
  EXPECT_TRUE(engine.stop("arrayRecorder"));
  EXPECT_FALSE(engine.monitoring());
  ASSERT_EQ(ended.count(), 1);
  EXPECT_EQ(ended.front().front().toString(), "ripPane");

  // A device that ends takes the run with it, and its owner hears.
  const uint32_t built = TALVENCaptureDevices::shared().addBuilt({"ToneA"});
  ASSERT_EQ(engine.start("ripPane", built, 2, {0, 1}, q(folder), "take", false, 0, 48000), "");
  TALVENCaptureDevices::shared().removeBuilt(built);
  EXPECT_FALSE(engine.recording());
  EXPECT_EQ(ended.count(), 2);
}

// A take started through the pane, on ToneA's first channel, into `folder`;
// the program grants capture and the consent is given meanwhile.
struct PaneTake {
  explicit PaneTake(const std::string& folder) {
    ripCaptureAccessRequest.fill([](const std::function<void(bool)>& answer) { answer(true); });
    TALVENRipConsent::shared().setAccepted(true);
    model.paneAppeared();
    model.chooseDevice(idOf("ToneA"));
    model.toggleArm(false, 0);
    model.setOutDir(q(folder));
    model.requestRecording();
  }
  ~PaneTake() {
    ripCaptureAccessRequest.clear();
    TALVENRipConsent::shared().setAccepted(false);
  }
  RipperModel model{livetest::programLiveServices()};
};

// The disk refuses the take halfway (a file size limit): the pane's status
// counts the lost blocks, and the file keeps whole periods of the ramp only.
TEST(RipperEngine, AWriteErrorShowsInThePaneAndTheFileKeepsWholeBlocks) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 1);
  ASSERT_TRUE(tone.ok());
  const std::string folder = freshFolder("rip-full");
  {
    PaneTake take(folder);
    RipperModel& m = take.model;
    ASSERT_TRUE(testenv::processEventsUntil([&] { return m.isRec(); }, 20000)) << m.status().toStdString();
    {
      // About 1.4 s of 24-bit mono at 48 kHz fits.
      const testenv::FileSizeLimit limit(200'000);
      ASSERT_TRUE(riptest::playWhole(tone, {riptest::ramp(4 * 48'000, 0)},
                                     [](const auto& done) { return testenv::processEventsUntil(done, 30000); }));
      ASSERT_TRUE(testenv::processEventsUntil([&] { return m.status().startsWith("rip_write_error"); }, 20000))
          << m.status().toStdString();
      m.stopRecording();
    }
    EXPECT_TRUE(m.status().contains("rip_write_error")) << "the stopped take still says so";
  }

  const std::string path = folder + "/take_01.wav";
  EXPECT_EQ(riptest::probed(path), "pcm_s24le 48000 1 ");
  const std::vector<int32_t> samples = riptest::wav24Samples(path);
  EXPECT_LE(fs::file_size(path), 200'000u);
  EXPECT_GT(samples.size(), 48'000u);
  EXPECT_EQ(samples.size() % 512, 0u) << "whole periods of the capture only";
  size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  EXPECT_EQ(riptest::rampMismatch(samples, 0, samples.size() - first), "");
}

// A program that sends one NaN at 1 s, as a broken plugin does: the take
// holds 0 there and the ramp everywhere else, as NumPy reads the file, and the
// pane says so during the take and after it, with the count of 1.
TEST(RipperEngine, ANaNInTheInputIsRecordedAsSilenceAndThePaneCountsIt) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 1);
  ASSERT_TRUE(tone.ok());
  const std::string folder = freshFolder("rip-nan");
  {
    PaneTake take(folder);
    RipperModel& m = take.model;
    ASSERT_TRUE(testenv::processEventsUntil([&] { return m.isRec(); }, 20000)) << m.status().toStdString();
    std::vector<float> sent = riptest::ramp(3 * 48'000, 0);
    sent[48'000] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(riptest::playWhole(tone, {sent}, [](const auto& done) { return testenv::processEventsUntil(done, 30000); }));
    ASSERT_TRUE(testenv::processEventsUntil([&] { return m.status().startsWith("rip_non_finite"); }, 20000))
        << m.status().toStdString();
    EXPECT_EQ(RipperEngine::shared().counters().nonFinite.load(), 1u);
    ASSERT_TRUE(testenv::processEventsUntil(
        [&] { return RipperEngine::shared().counters().flushedFrames.load() >= 3 * 48'000; }, 20000));
    m.stopRecording();
    EXPECT_TRUE(m.status().contains("rip_non_finite")) << "the stopped take still says so";
  }
  std::vector<int32_t> samples = riptest::wav24Samples(folder + "/take_01.wav");
  size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  ASSERT_GE(samples.size(), first + 3 * 48'000);
  EXPECT_EQ(samples[first + 48'000], 0);
  samples[first + 48'000] = riptest::rampValue(48'000, 0);
  samples.erase(samples.begin(), samples.begin() + long(first));
  EXPECT_EQ(riptest::rampMismatch(samples, 0, 3 * 48'000), "");
}

// A cycle the server finds late may cost the take a period, or repeat or tear
// one: the pane says so while the take runs and after it ended, so a take that
// skipped never reads as whole.
TEST(RipperEngine, ALateCycleShowsInThePane) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 1);
  ASSERT_TRUE(tone.ok());
  PaneTake take(freshFolder("rip-late"));
  RipperModel& m = take.model;
  ASSERT_TRUE(testenv::processEventsUntil([&] { return m.isRec(); }, 20000)) << m.status().toStdString();
  tone.play({riptest::ramp(48'000, 0)});
  tone.stallNextCycle(std::chrono::milliseconds(300));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return m.status().startsWith("rip_xrun"); }, 20000))
      << m.status().toStdString();
  m.stopRecording();
  EXPECT_TRUE(m.status().startsWith("rip_done_time")) << m.status().toStdString();
  EXPECT_TRUE(m.status().contains("rip_xrun")) << "the stopped take still says so";
}

}  // namespace ripper_engine_test
