// The lists of devices and programs on the JACK test server: the hardware
// first, other programs after it in the server's order, ours never; the
// output devices follow the server's clients by themselves.
#include "live/audio_input_manager.h"
#include "live/audio_output_manager.h"
#include "live/capture_devices.h"
#include "live/live_in.h"
#include "live/process_tap.h"
#include "mixer/output_engine.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"
#include "live_fixture.h"
#include "platform/audio_output_jack.h"
#include "platform/jack_ports.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace device_lists_test {

namespace {

// Keeps the order of the list, because the tests compare positions as well as names.
std::vector<std::string> namesOf(const QList<AudioInputDevice>& devices) {
  std::vector<std::string> names;
  for (const auto& device : devices) names.push_back(device.name);
  return names;
}

std::vector<std::string> namesOf(const std::vector<TALVENTapProcess>& processes) {
  std::vector<std::string> names;
  for (const auto& process : processes) names.push_back(process.name);
  return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The pointer leads into the caller's list, so it is valid only while that list exists unchanged.
// The first match wins, and a name that is not found gives null.
const AudioInputDevice* deviceNamed(const QList<AudioInputDevice>& devices, const std::string& name) {
  for (const auto& device : devices)
    if (device.name == name) return &device;
  return nullptr;
}

}  // namespace

TEST(DeviceLists, TheHardwareComesFirstThenProgramsButNeverOurOwnClients) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  LogCapture log;
  JackTonePlayer tone("ToneA", 2), ten("TenOut", 10);
  ASSERT_TRUE(tone.ok() && ten.ok());
  // A capture and a player of ours run meanwhile: their clients show in no list.
  jack_client_t* ownPlayer = openOwnJackClient("talven own player");
  ASSERT_TRUE(ownPlayer);
  // With an output port the client looks like any other program that plays, so its absence from
  // the lists below means it was left out on purpose.
  jack_port_register(ownPlayer, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  // The capture has to start without an error, or the checks for our own clients would say nothing
  // about it.
  ASSERT_EQ(TALVENLiveIn::shared().start({TALVENCaptureDevices::shared().idForClient("ToneA"), "ToneA", 2, 48000}), "");

  TALVENCaptureDevices& ids = TALVENCaptureDevices::shared();
  const QList<AudioInputDevice> devices = AudioInputManager::listDevices(ids);
  ASSERT_FALSE(devices.isEmpty());
  // "system" is the name under which JACK presents the hardware's ports.
  EXPECT_EQ(devices.front().name, "system");
  EXPECT_EQ(devices.front().channels, 2);
  EXPECT_EQ(devices.front().nominalRate, 48000.0);
  const auto names = namesOf(devices);
  const auto toneAt = std::find(names.begin(), names.end(), "ToneA");
  ASSERT_NE(toneAt, names.end());
  EXPECT_GT(toneAt - names.begin(), 0);
  EXPECT_EQ(deviceNamed(devices, "ToneA")->channels, 2);
  EXPECT_EQ(deviceNamed(devices, "TenOut")->channels, 10);
  // Asking by id has to give the same count as the list, here with more channels than stereo.
  EXPECT_EQ(AudioInputManager::inputChannelCount(ids, deviceNamed(devices, "TenOut")->id), 10);
  // The devices are listed a second time and looked up at the same position: neither the order nor
  // the id of a client may change between two calls.
  EXPECT_EQ(deviceNamed(devices, "ToneA")->id, AudioInputManager::listDevices(ids)[int(toneAt - names.begin())].id);

  const auto programs = namesOf(TALVENProcessTap::shared().listProcesses(false));
  EXPECT_TRUE(contains(programs, "ToneA"));
  EXPECT_FALSE(contains(programs, "system"));
  // rfind with position 0 matches only at the start of the name, so a program with "talven"
  // further inside its name would be allowed. Both lists are checked, since they come from
  // different classes.
  for (const auto& list : {names, programs})
    for (const auto& name : list) EXPECT_EQ(name.rfind("talven", 0), std::string::npos) << name;
  // Counted after the lists were read: the player was still on the server with its one port, so it
  // was not missing from them because it had gone.
  EXPECT_EQ(livetest::portsStartingWith("talven own player:"), 1u);
  // The capture is a shared instance and would otherwise run on into the next test.
  TALVENLiveIn::shared().stop();
  // The name is asked of the client itself, so this has to come before the client is closed.
  forgetOwnJackClient(jack_get_client_name(ownPlayer));
  jack_client_close(ownPlayer);
}

TEST(DeviceLists, ProgramsComeInNameOrderAndPlayingOnesOnlyWhenAsked) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  // Created in reverse, beta before Alpha, so a list in order of creation would fail the
  // comparison below.
  JackTonePlayer beta("beta", 1), alpha("Alpha", 1);
  JackRecorder listener("Listener", 1);
  ASSERT_TRUE(beta.ok() && alpha.ok() && listener.ok());
  // Only beta gets a connection. That is the one difference between the two players which the last
  // checks depend on.
  ASSERT_TRUE(beta.connect(0, "Listener:in_1"));

  const auto all = TALVENProcessTap::shared().listProcesses(false);
  const auto names = namesOf(all);
  const auto a = std::find(names.begin(), names.end(), "Alpha"), b = std::find(names.begin(), names.end(), "beta");
  ASSERT_TRUE(a != names.end() && b != names.end());
  EXPECT_LT(a, b);
  // JACK 2's library cannot tell a client's process (PipeWire's JACK layer can):
  // when it does, the process is ours and its command name is read.
  const auto own = std::find_if(all.begin(), all.end(), [](const auto& p) { return p.name == "Alpha"; });
  // The tone players run inside the test's own process, hence getpid. A pid of 0 stands for an
  // unknown process, and then bundleID has to be empty too; with a known pid it must be filled.
  EXPECT_TRUE(own->pid == 0 || own->pid == getpid());
  EXPECT_EQ(own->bundleID.empty(), own->pid == 0);

  const auto playing = namesOf(TALVENProcessTap::shared().listProcesses(true));
  EXPECT_TRUE(contains(playing, "beta"));
  EXPECT_FALSE(contains(playing, "Alpha"));
}

TEST(DeviceLists, TheOutputListFollowsANewClientByItself) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  TALVENVoiceMixer mixer;
  std::vector<std::unique_ptr<AudioBackend>> backends;
  // The process id in the client name keeps two test runs on one server from asking for the same
  // name.
  backends.push_back(makeJackAudioBackend("talven-lists-" + std::to_string(getpid())));
  TALVENOutputEngine engine(mixer, TALVENVoicePool::shared(), std::move(backends));
  engine.stopWatching();
  AudioOutputManager outputs(engine);
  // Reads the manager's list anew on each call, so it can serve both as the check before the sink
  // exists and as the condition of the wait.
  const auto listed = [&] {
    return std::any_of(outputs.devices().begin(), outputs.devices().end(),
                       [](const auto& d) { return d.name == "NewSink"; });
  };
  // Shows that the name is absent at first; otherwise the wait below could succeed without any
  // update.
  EXPECT_FALSE(listed());
  EXPECT_NE(outputs.currentID(), 0u);
  JackRecorder sink("NewSink", 2);
  ASSERT_TRUE(sink.ok());
  // The watch reads the list twice a second; the wait's limit is only a safety net.
  EXPECT_TRUE(testenv::processEventsUntil(listed, 10000));
  EXPECT_TRUE(std::none_of(outputs.devices().begin(), outputs.devices().end(),
                           [](const auto& d) { return d.isAirPlay; }));
}

}  // namespace device_lists_test
