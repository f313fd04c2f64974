// The live input on the JACK test server: what the consumer gets is what a
// program played, sample for sample; the stop report; one client however often
// it starts; the failures.
#include "live/capture_devices.h"
#include "live/live_in.h"
#include "live_fixture.h"
#include "support/allocation_counter.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace live_in_test {

namespace {

// Looks the client's id up at the moment of the call, so a player must already be open to be
// found. The channel count and rate are the caller's word, not asked of the server, which lets the
// failure tests describe clients that do not exist.
AudioInputDevice deviceOf(const std::string& client, int64_t channels) {
  return {TALVENCaptureDevices::shared().idForClient(client), client, channels, 48000};
}

// Writes bare 32-bit floats without a header, as np.fromfile reads them. The stream closes on
// return, so the file is complete before Python opens it.
void writeFloats(const std::string& path, const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
}

// Waits (bounded: a safety net, not a measurement) until `done` holds.
template <class Done>
bool waitFor(Done done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Asks once more, so a condition that came true during the last sleep still counts.
  return done();
}

}  // namespace

// In freewheel every cycle runs, so every frame the program plays arrives; the
// capture thread allocates nothing meanwhile.
TEST(LiveInJack, TheConsumerGetsWhatAProgramPlaysFromTheFirstFrame) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  LogCapture log;
  JackTonePlayer tone("ToneA", 2);
  ASSERT_TRUE(tone.ok());
  // 48,333 is odd, so no even block size divides it and the recording fills up partway through a
  // block.
  constexpr size_t frames = 48'000 + 333;
  JackTonePlayer::Planes planes(2, std::vector<float>(frames));
  std::vector<float> expected(frames * 2);
  for (size_t k = 0; k < frames; ++k)
    for (size_t c = 0; c < 2; ++c) {
      // Sizes run from 0.0005 to 0.9995 and are never 0, so silence cannot pass for a played
      // sample. Frame 0 gives 0.0005 and 0.007, frame 1 starts with −0.004. With the sign the
      // pattern repeats only after 3,998 frames, so a lost or shifted block shows.
      planes[c][k] = float((k * 7 + c * 13) % 1999 + 1) / 2000.0f * (k % 2 ? -1.0f : 1.0f);
      expected[k * 2 + c] = planes[c][k];
    }

  TALVENLiveIn& live = TALVENLiveIn::shared();
  livetest::BlockRecorder recorder(frames, 2);
  // Set before the start, so that no early block goes by without the recorder.
  live.setOnBlock(&recorder);
  ASSERT_EQ(live.start(deviceOf("ToneA", 2)), "");
  ASSERT_TRUE(tone.freewheel(true));
  tone.play(planes);
  // The result is kept and asserted only after the teardown, so a timeout does not leave the
  // shared live input running, or calling a recorder that is gone.
  const bool arrived = waitFor([&] { return recorder.full(); });
  tone.freewheel(false);
  live.setOnBlock(nullptr);
  live.stop();
  ASSERT_TRUE(arrived);
  if (testalloc::available) {
    EXPECT_EQ(recorder.allocationsWhileRecording(), 0);
  }

  const std::string folder = testenv::scratchFolder("live-exact");
  writeFloats(folder + "/played.f32", expected);
  writeFloats(folder + "/heard.f32", recorder.samples());
  std::string verdict;
  // The comparison has no tolerance. A reported index counts interleaved samples: 5 is frame 2,
  // second channel.
  ASSERT_EQ(testenv::runPython("import numpy as np\n"
                               "a = np.fromfile('" + folder + "/played.f32', dtype=np.float32)\n"
                               "b = np.fromfile('" + folder + "/heard.f32', dtype=np.float32)\n"
                               "d = np.flatnonzero(a != b)\n"
                               "print('equal' if a.size == b.size and d.size == 0 else 'first difference %d' % d[0])\n",
                               &verdict),
            0);
  EXPECT_EQ(verdict, "equal\n");
}

TEST(LiveInJack, TheStopReportNamesTheOccupiedChannelsOnce) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  LogCapture log;
  JackTonePlayer eight("EightOut", 8);
  ASSERT_TRUE(eight.ok());
  TALVENLiveIn& live = TALVENLiveIn::shared();
  ASSERT_EQ(live.start(deviceOf("EightOut", 8)), "");
  // The empty result means no error, even though no player named ToneGone was opened. The port
  // count below stays at 8, so no second client or set of ports appeared.
  EXPECT_EQ(live.start(deviceOf("ToneGone", 2)), "");  // running: the device is not switched
  EXPECT_EQ(livetest::portsStartingWith("talven Live-In"), 8u);
  JackTonePlayer::Planes planes(8, std::vector<float>(4096, 0.0f));
  // Only index 1 sounds, which the report counts from 1 as channel 2. Its 0.5 is 20·log10(0.5) =
  // −6.02, printed as −6.0 dB.
  planes[1].assign(4096, 0.5f);
  eight.play(planes);
  // The peak must have arrived before the stop, or the report would have no occupied channel to
  // name.
  ASSERT_TRUE(waitFor([&] { return live.peakHold() >= 0.5f; }));
  live.stop();
  // The second stop must add nothing to the log: the stop line is expected once.
  live.stop();

  // 2048 bytes are 512 frames of one 4-byte channel, so this text depends on the server's block
  // size.
  EXPECT_EQ(log.startingWith("🎤 Live-In Streams: "),
            std::vector<std::string>{"🎤 Live-In Streams: 8 Puffer [" + [] {
                                       std::string items;
                                       for (int c = 0; c < 8; ++c) items += (c ? ", " : "") + std::string("1ch/2048B");
                                       return items;
                                     }() + "]"});
  EXPECT_EQ(log.startingWith("🎤 Live-In läuft: "),
            std::vector<std::string>{"🎤 Live-In läuft: EightOut — 48000 Hz, 8 Kanäle"});
  EXPECT_EQ(log.startingWith("🎤 Live-In gestoppt").size(), 1u);
  EXPECT_EQ(log.startingWith("🎤 Belegte"), std::vector<std::string>{"🎤 Belegte Quellkanäle: 1 von 8"});
  EXPECT_EQ(log.startingWith("     ch"), std::vector<std::string>{"     ch  2: 0.5000 (-6.0 dB)"});
  EXPECT_FALSE(live.running());
  // Stopping clears the channel peaks but keeps the block count of the run.
  EXPECT_TRUE(live.chPeaks().empty());
  EXPECT_GT(live.blocks(), 0u);
  EXPECT_EQ(livetest::portsStartingWith("talven Live-In"), 0u);
}

TEST(LiveInJack, FailuresLeaveNothingRunning) {
  TALVENLiveIn& live = TALVENLiveIn::shared();
  {
    // The inner scope ends this log before the next one starts, so each failure is judged by its
    // own lines. It has to run before the server is acquired below.
    LogCapture log;  // no server: the client cannot open
    EXPECT_EQ(live.start(deviceOf("ToneA", 2)), "livein_err_init");
    EXPECT_EQ(log.startingWith("🎤 jack_client_open fehlgeschlagen: Status ").size(), 1u);
    EXPECT_EQ(log.startingWith("🎤 Live-In Streams: "),
              std::vector<std::string>{"🎤 Live-In Streams: Streamconfig nicht lesbar"});
  }
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  LogCapture log;  // a device whose client has gone: nothing to connect to
  // With a server the client can open, so the failure comes a step later and has another key. The
  // last check sees that the failed start left no ports registered.
  EXPECT_EQ(live.start(deviceOf("NoSuchClient", 2)), "livein_err_start");
  EXPECT_EQ(log.startingWith("🎤 Live-In Streams: "),
            std::vector<std::string>{"🎤 Live-In Streams: keine Input-Streams"});
  EXPECT_FALSE(live.running());
  EXPECT_EQ(livetest::portsStartingWith("talven Live-In"), 0u);
}

}  // namespace live_in_test
