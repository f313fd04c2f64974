// The tap on another program's sound on the JACK test server, with jack_lsp
// judging the program's links: taken while a muted tap lasts and given back,
// kept when unmuted; one tap at a time; the failures; and a capture of the tap
// ends with it, telling its owner.
#include "live/capture_devices.h"
#include "live/live_in.h"
#include "live/process_tap.h"
#include "live_fixture.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>

namespace process_tap_test {

namespace {

using Links = std::vector<std::string>;

uint32_t idOf(const std::string& client) { return TALVENCaptureDevices::shared().idForClient(client); }

// Finds the line with the given prefix, counting occurrences from 0, so 1 asks for the second. The
// count drops only on a match, because && skips the decrement otherwise. Returns -1 if there are
// too few.
ptrdiff_t indexOf(const std::vector<std::string>& lines, const std::string& prefix, size_t occurrence = 0) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0 && occurrence-- == 0) return ptrdiff_t(i);
  return -1;
}

}  // namespace

TEST(ProcessTap, AMutedTapTakesTheProgramsLinksWhileItLastsAndGivesThemBack) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 2);
  JackRecorder listener("Listener", 2);
  ASSERT_TRUE(tone.ok() && listener.ok());
  // Each output gets its own input, so a link given back to the wrong port would show.
  ASSERT_TRUE(tone.connect(0, "Listener:in_1") && tone.connect(1, "Listener:in_2"));
  TALVENProcessTap& tap = TALVENProcessTap::shared();
  // All three settings run on the same program in turn, so each start also depends on the stop
  // before it having restored the links.
  for (const std::string mute : {"when_tapped", "muted", "unmuted"}) {
    SCOPED_TRACE(mute);
    ASSERT_EQ(tap.start(idOf("ToneA"), "ToneA", mute), "");
    // The two muting settings leave the output without links while the tap lasts; "unmuted" leaves
    // the listener connected.
    EXPECT_EQ(testenv::jackLinksOf("ToneA:out_1"), mute == "unmuted" ? Links{"Listener:in_1"} : Links{});
    EXPECT_EQ(testenv::jackLinksOf("ToneA:out_2"), mute == "unmuted" ? Links{"Listener:in_2"} : Links{});
    tap.stop();
    EXPECT_EQ(testenv::jackLinksOf("ToneA:out_1"), Links{"Listener:in_1"});
    EXPECT_EQ(testenv::jackLinksOf("ToneA:out_2"), Links{"Listener:in_2"});
  }
}

TEST(ProcessTap, ASecondStartEndsTheFirstTapBeforeBuildingItsOwn) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  LogCapture log;
  JackTonePlayer tone("ToneA", 2);
  JackRecorder listener("Listener", 1);
  ASSERT_TRUE(tone.ok() && listener.ok());
  ASSERT_TRUE(tone.connect(0, "Listener:in_1"));
  TALVENProcessTap& tap = TALVENProcessTap::shared();
  ASSERT_EQ(tap.start(idOf("ToneA"), "ToneA", "when_tapped"), "");
  const uint32_t first = tap.deviceID;
  // Started again without a stop, so the tap itself has to end the first one.
  ASSERT_EQ(tap.start(idOf("ToneA"), "ToneA", "when_tapped"), "");
  EXPECT_NE(tap.deviceID, first);
  EXPECT_EQ(testenv::jackLinksOf("ToneA:out_1"), Links{});
  const auto device = tap.inputDevice();
  ASSERT_TRUE(device);
  // The device handed to a capture has to be the second tap's, not one left over from the first.
  EXPECT_EQ(device->id, tap.deviceID);
  EXPECT_EQ(device->channels, 2);
  EXPECT_EQ(device->nominalRate, 48000.0);
  EXPECT_EQ(AudioInputManager::inputChannelCount(TALVENCaptureDevices::shared(), device->id), 2);
  tap.stop();
  // The listener's link survives two taps in a row: the first has to give it back before the
  // second takes it, or the second would have nothing to return.
  EXPECT_EQ(testenv::jackLinksOf("ToneA:out_1"), Links{"Listener:in_1"});

  const auto lines = log.messages();
  EXPECT_EQ(log.startingWith("🔍 Quelle nativ: ").front(), "🔍 Quelle nativ: 48000 Hz, 2 ch, 32 bit, flags 0x29");
  EXPECT_EQ(log.startingWith("🎧 Tap-Format: ").front(), "🎧 Tap-Format: 48000 Hz, 2 ch, 32 bit, flags 0x29, bpf 4");
  const ptrdiff_t stopped = indexOf(lines, "🎧 Tap gestoppt: Device " + std::to_string(first) + " abgeräumt");
  // Checked first, because a missing line gives -1 and would make the comparisons below
  // meaningless.
  ASSERT_GE(stopped, 0);
  EXPECT_LT(indexOf(lines, "🎧 Tap läuft: ToneA"), stopped);
  // The second "läuft" line after the stop also proves that the first one exists, which the check
  // above alone would not, since -1 is smaller than any position.
  EXPECT_GT(indexOf(lines, "🎧 Tap läuft: ToneA", 1), stopped);
  // Even reading the source's format for the second tap waits until the first is taken down.
  EXPECT_GT(indexOf(lines, "🔍 Quelle nativ: ", 1), stopped);
}

TEST(ProcessTap, AProgramWithoutOutputsOrWithoutAServerBuildsNoTap) {
  TALVENProcessTap& tap = TALVENProcessTap::shared();
  EXPECT_EQ(tap.start(idOf("ToneA"), "ToneA", "muted"), "tap_err_create");  // no server outside the guard
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackRecorder listener("Listener", 2);
  ASSERT_TRUE(listener.ok());
  // Two ways to have no outputs: Listener is on the server but has only inputs, and no client
  // named GoneProgram was ever started.
  for (const std::string client : {"Listener", "GoneProgram"}) {
    SCOPED_TRACE(client);
    EXPECT_EQ(tap.start(idOf(client), client, "muted"), "tap_err_uid");
    // A failed start leaves both ids at 0 and offers no device, so nobody can capture a tap that
    // was half built.
    EXPECT_EQ(tap.tapID, 0u);
    EXPECT_EQ(tap.deviceID, 0u);
    EXPECT_FALSE(tap.inputDevice());
  }
}

// Replacing the tap ends the device the live input captured: the capture stops
// first and its owner hears of it, so nothing shows "running" over an ended capture.
TEST(ProcessTap, ReplacingTheTapStopsTheLiveInputOnItAndTellsItsOwner) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  LogCapture log;
  JackTonePlayer toneA("ToneA", 2), toneB("ToneB", 2);
  ASSERT_TRUE(toneA.ok() && toneB.ok());
  TALVENProcessTap& tap = TALVENProcessTap::shared();
  TALVENLiveIn& live = TALVENLiveIn::shared();
  // Set up before the first start, so no signal can slip past the count.
  QSignalSpy ended(&live, &TALVENLiveIn::endedWithDevice);
  ASSERT_EQ(tap.start(idOf("ToneA"), "ToneA", "unmuted"), "");
  ASSERT_EQ(live.start(*tap.inputDevice()), "");
  // ToneA was linked to nothing before, so the single link comes from the tapping and not from a
  // listener.
  EXPECT_EQ(testenv::jackLinksOf("ToneA:out_1").size(), 1u);

  ASSERT_EQ(tap.start(idOf("ToneB"), "ToneB", "unmuted"), "");
  EXPECT_FALSE(live.running());
  EXPECT_EQ(ended.count(), 1);
  // The capture's ports have to be gone from the server too, not just its running flag.
  EXPECT_EQ(livetest::portsStartingWith("talven Live-In"), 0u);
  const auto lines = log.messages();
  // The log shows the order: the capture lets go before the device under it is removed.
  EXPECT_LT(indexOf(lines, "🎤 Live-In gestoppt"), indexOf(lines, "🎧 Tap gestoppt"));
  tap.stop();
  // No capture ran on the second tap, so stopping it sends no further signal.
  EXPECT_EQ(ended.count(), 1);
}

}  // namespace process_tap_test
