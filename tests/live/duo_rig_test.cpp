// The duo rig on the JACK test server: the microphone's channels then the
// program's, labelled for the channel tiles; the failures in their order,
// leaving nothing behind; and one JACK graph clocking both, so a click both
// send on one frame arrives on one frame however long the capture runs.
#include "core/localized_text.h"
#include "live/capture_devices.h"
#include "live/duo_rig.h"
#include "live/live_in.h"
#include "live_fixture.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace duo_rig_test {

namespace {

uint32_t idOf(const std::string& client) { return TALVENCaptureDevices::shared().idForClient(client); }
TALVENTapProcess program(const std::string& client) { return {idOf(client), 0, client, ""}; }

// Keys show with their arguments, so a label's number or side can be read.
struct KeysWithArguments {
  KeysWithArguments() { languageLookup.fill([](const QString& key) { return key + QStringLiteral("(%1)"); }); }
  ~KeysWithArguments() { languageLookup.clear(); }
};

}  // namespace

TEST(DuoRig, TheMicrophonesChannelsComeFirstThenTheProgramsLabelledForTheTiles) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const KeysWithArguments keys;
  const struct {
    int mic, app;
    std::vector<QString> labels;
  } cases[] = {
      {1, 2, {"duo_ch_me(%1)", "duo_ch_them(L)", "duo_ch_them(R)"}},
      {2, 4,
       {"duo_ch_me_n(1)", "duo_ch_me_n(2)", "duo_ch_them_n(1)", "duo_ch_them_n(2)", "duo_ch_them_n(3)",
        "duo_ch_them_n(4)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mic);
    JackTonePlayer mic("MicSim", c.mic), app("ToneA", c.app);
    ASSERT_TRUE(mic.ok() && app.ok());
    TLVDuoRig rig = TLVDuoRig::build(TALVENCaptureDevices::shared(), {idOf("MicSim"), program("ToneA"), "muted", ""});
    ASSERT_TRUE(rig.err.isEmpty()) << rig.err.toStdString();
    EXPECT_EQ(rig.micChannels, c.mic);
    EXPECT_EQ(rig.tapChannels, c.app);
    EXPECT_EQ(rig.micName, "MicSim");
    EXPECT_EQ(rig.appName, "ToneA");
    EXPECT_EQ(rig.rate, 48000.0);
    EXPECT_EQ(AudioInputManager::inputChannelCount(TALVENCaptureDevices::shared(), rig.deviceID), c.mic + c.app);
    std::vector<QString> labels;
    for (int64_t i = 0; i < c.mic + c.app; ++i) labels.push_back(rig.channelLabel(i));
    EXPECT_EQ(labels, c.labels);
    const uint32_t device = rig.deviceID;
    rig.destroy();
    EXPECT_EQ(rig.deviceID, 0u);
    EXPECT_EQ(AudioInputManager::inputChannelCount(TALVENCaptureDevices::shared(), device), 0);
  }
}

TEST(DuoRig, FailuresComeInOrderAndLeaveNothingBehind) {
  const TLVDuoRig noServer =
      TLVDuoRig::build(TALVENCaptureDevices::shared(), {idOf("MicSim"), program("ToneA"), "muted", ""});
  EXPECT_EQ(noServer.err, "duo_err_tap");
  EXPECT_EQ(noServer.deviceID, 0u);

  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer mic("MicSim", 1), app("ToneA", 2);
  JackRecorder listener("Listener", 1);
  ASSERT_TRUE(mic.ok() && app.ok() && listener.ok());
  ASSERT_TRUE(app.connect(0, "Listener:in_1"));
  const struct {
    uint32_t mic;
    std::optional<TALVENTapProcess> process;
    QString err;
  } cases[] = {
      {0, std::nullopt, "duo_err_noapp"},
      {0, program("ToneA"), "duo_err_nomic"},
      {idOf("GoneMic"), program("GoneProgram"), "duo_err_micuid"},
      {idOf("MicSim"), program("GoneProgram"), "duo_err_tapuid"},
      {idOf("MicSim"), program("Listener"), "duo_err_tapuid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err.toStdString());
    const TLVDuoRig rig = TLVDuoRig::build(TALVENCaptureDevices::shared(), {c.mic, c.process, "muted", ""});
    EXPECT_EQ(rig.err, c.err);
    EXPECT_EQ(rig.deviceID, 0u);
    EXPECT_EQ(rig.tapID, 0u);
    EXPECT_EQ(testenv::jackLinksOf("ToneA:out_1"), std::vector<std::string>{"Listener:in_1"});
  }
}

TEST(DuoRig, AClickBothSendOnOneFrameArrivesOnOneFrameThroughAMinuteOfCapture) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer mic("MicSim", 1), app("ToneA", 2);
  ASSERT_TRUE(mic.ok() && app.ok());
  TLVDuoRig rig = TLVDuoRig::build(TALVENCaptureDevices::shared(), {idOf("MicSim"), program("ToneA"), "unmuted", ""});
  ASSERT_TRUE(rig.err.isEmpty());

  constexpr size_t seconds = 60, frames = seconds * 48'000;
  // A click at the start of every second, and one more 0.3 s in, on each side.
  std::vector<float> clicks(frames, 0.0f);
  for (size_t s = 0; s < seconds; ++s) clicks[s * 48'000] = 1.0f;
  clicks[14'400] = 0.5f;
  livetest::BlockRecorder recorder(frames, 3);
  TALVENLiveIn& live = TALVENLiveIn::shared();
  live.setOnBlock(&recorder);
  // However the test ends, the shared live input stops calling the recorder
  // before the recorder goes.
  struct StopLive {
    TALVENLiveIn& live;
    ~StopLive() {
      live.setOnBlock(nullptr);
      live.stop();
    }
  } stopLive{live};
  ASSERT_EQ(live.start({rig.deviceID, "duo", 3, rig.rate}), "");
  // Both start on the first cycle at or after one frame time, so far ahead
  // in real time that neither a busy machine nor freewheel's wait for a
  // settled server passes it before both players know it and the server
  // freewheels (freewheel then makes the cycles race to it).
  const jack_nframes_t at = app.lastFrameTime() + 90 * 48'000;
  mic.play({clicks}, at);
  app.play({clicks, clicks}, at);
  ASSERT_LT(int32_t(app.lastFrameTime() - at), 0) << "the start passed before both players knew it";
  ASSERT_TRUE(app.freewheel(true));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!recorder.full() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  app.freewheel(false);
  live.setOnBlock(nullptr);
  live.stop();
  rig.destroy();
  ASSERT_TRUE(recorder.full());

  const auto& heard = recorder.samples();
  size_t clicksHeard = 0, misaligned = 0;
  for (size_t k = 0; k < frames; ++k) {
    const float me = heard[k * 3], left = heard[k * 3 + 1], right = heard[k * 3 + 2];
    clicksHeard += me != 0.0f;
    misaligned += me != left || me != right || me != clicks[k];
  }
  EXPECT_EQ(clicksHeard, seconds + 1);
  EXPECT_EQ(misaligned, 0u);
}

}  // namespace duo_rig_test
