#include "core/folders.h"
#include "core/player_state.h"
#include "core/rig_gains.h"
#include "core/rig_state.h"
#include "engine/channel_fx.h"
#include "engine/speaker_rig.h"
#include "mixer/offline_render.h"
#include "mixer/output_engine.h"
#include "mixer/physics_settings.h"
#include "mixer/speaker_gains.h"
#include "mixer/voice_mixer.h"
#include "support/log_capture.h"
#include "support/voice_mixer_tables.h"
#include "wired_shared.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace speaker_rig_publish_test {
namespace {

using Samples = std::shared_ptr<std::vector<float>>;

class RigPublishing : public testing::Test {
 protected:
  void SetUp() override {
    QDir(talvenStudioFolder()).removeRecursively();
    log.clear();
  }
  void TearDown() override {
    bedMap.clear();
    mixer().isPlaying = false;
    mixer().resetObjects();
  }

  static TALVENVoiceMixer& mixer() { return TALVENVoiceMixer::shared(); }

  static void writeRig(const QString& name, const std::string& json) {
    QDir().mkpath(SpeakerRig::rigsFolder());
    QFile file(SpeakerRig::rigsFolder() + "/" + name + ".json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json.data(), static_cast<qint64>(json.size()));
  }

  // Adds a mixer object with in-memory content under a key, as the engine does.
  static int32_t addObject(const std::string& key, const Samples& samples) {
    TALVENVoiceMixer& m = mixer();
    TALVENVoiceMixer::ObjectDescription sound;
    sound.playback.samples = samples->data();
    sound.playback.frameCount = static_cast<int64_t>(samples->size());
    sound.z = 1;
    sound.keepAlive = samples;
    const auto slot = m.addObject(key, std::move(sound));
    EXPECT_TRUE(slot.has_value());
    return slot.value_or(-1);
  }

  // Plays from frame 0 with the transport ramp open, so output = tanh(mix).
  static void play() {
    mixer().maxFrames = mixerInitialMaxFrames;
    mixer().seek(0);
    mixer().isPlaying = true;
    mixer().transportRamp = 1.0f;
  }

  // The log lines (without date and level) that contain the text.
  std::vector<std::string> logLinesWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& line : log.lines())
      if (const size_t at = line.find(text); at != std::string::npos) found.push_back(line.substr(at));
    return found;
  }

  static std::string speakersJson(const std::vector<std::string>& speakers) {
    std::string json = R"({"speakers": [)";
    for (size_t i = 0; i < speakers.size(); ++i) json += (i ? "," : "") + speakers[i];
    return json + "]}";
  }

  LogCapture log;
};

}  // namespace

TEST_F(RigPublishing, BinauralDecision) {
  struct Case {
    const char* mode;
    int speakers;
    int64_t deviceChannels;
    bool wasOn, on;
    const char* line;  // the line logged, or nothing
  };
  const Case cases[] = {
      {"auto", 12, 2, false, true, "Binaural AN (Gerät 2 ch < Rig 12 ch)"},
      {"auto", 2, 2, false, false, nullptr},
      {"auto", 12, 0, true, false, "Binaural AUS (Rig 12 ch direkt)"},
      {"auto", 0, 1, false, true, "Binaural AN (Gerät 1 ch < Rig 2 ch)"},
      {"binaural", 12, 16, false, true, "Binaural AN (Gerät 16 ch < Rig 12 ch)"},
      // "rig" plays the rig directly where the device holds it and falls back to binaural where it cannot.
      {"rig", 12, 2, false, true, "Binaural AN (Gerät 2 ch < Rig 12 ch)"},
      {"rig", 12, 16, true, false, "Binaural AUS (Rig 12 ch direkt)"},
      {"rig", 2, 2, false, false, nullptr},
      {"Rig", 16, 2, false, true, "Binaural AN (Gerät 2 ch < Rig 16 ch)"},  // unknown modes decide as "auto"
  };
  SpeakerRig rig;
  rig.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << ", " << c.speakers << " speakers, " << c.deviceChannels << " ch");
    rig.setOutputMode(c.mode);
    rig.setSpeakers(TALVENRigSpeakerList(static_cast<size_t>(c.speakers), {"X", 1, 0, 0, 2}));
    binauralOn = c.wasOn;
    log.clear();
    rig.updateBinaural(c.deviceChannels);
    EXPECT_EQ(binauralOn.load(), c.on);
    const auto lines = logLinesWith("Binaural A");
    if (c.line) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], c.line);
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

// The shared rig decides again whenever the mixer's output reports a channel
// count; applying asks the output itself.
TEST_F(RigPublishing, OutputChannelCountReachesTheDecision) {
  SpeakerRig& rig = enginetest::wiredSharedRig();  // first start: 9.1.6, "auto"
  const auto deviceChannels = static_cast<int64_t>(TALVENOutputEngine::shared().output().outputChannels());
  EXPECT_EQ(binauralOn.load(), deviceChannels != 0 && deviceChannels < 16);
  log.clear();
  binauralOn = false;
  decideBinauralOutputHook(2);
  EXPECT_TRUE(binauralOn.load());
  decideBinauralOutputHook(16);
  EXPECT_FALSE(binauralOn.load());
  EXPECT_EQ(logLinesWith("Binaural A"),
            (std::vector<std::string>{"Binaural AN (Gerät 2 ch < Rig 16 ch)", "Binaural AUS (Rig 16 ch direkt)"}));
  EXPECT_EQ(rig.speakers().size(), 16u);
}

TEST_F(RigPublishing, ApplyPublishesTheRigValues) {
  writeRig("Small", R"({"focus": 3, "dim_db": -18, "cut_x": 0.5, "cut_y": 0.25, "cut_z": 1, "speakers": [
      {"name": "L", "channel": 1, "x": -1, "y": 0, "z": 1.7},
      {"name": "Far", "channel": 17, "x": 1, "y": 0, "z": 1.7, "filters": [{"type": "peak", "freq": 1000}]}]})");
  SpeakerRig rig;
  rig.load();
  rig.setOutputMode("binaural");
  log.clear();
  ASSERT_TRUE(rig.loadRig("Small"));
  EXPECT_EQ(TALVEN_RIG_SPEAKERS, rig.speakers());
  EXPECT_EQ(rigOutputMode, "binaural");
  EXPECT_EQ(rigFocus.load(), 3.0f);
  EXPECT_EQ(dimLevelDB.load(), -18.0f);
  EXPECT_EQ(rigCutX.load(), 0.5f);
  EXPECT_EQ(rigCutY.load(), 0.25f);
  EXPECT_EQ(rigCutZ.load(), 1.0f);
  // Channel 17 is beyond the EQ's 16 channels: the EQ stays off.
  EXPECT_FALSE(channelFXOn.load());
  EXPECT_TRUE(binauralOn.load());
  // Applying again decides the same: no second line.
  rig.apply();
  rig.apply();
  EXPECT_EQ(logLinesWith("Binaural A").size(), 1u);
  // An empty rig publishes an empty speaker list and an EQ with nothing on.
  rig.setSpeakers({});
  rig.apply();
  EXPECT_TRUE(TALVEN_RIG_SPEAKERS.empty());
  EXPECT_FALSE(channelFXOn.load());
}

// A bed track labelled "C" plays on the rig's C speaker (channel 3) through the
// EQ stored under channel 3, as the object mixer renders it.
TEST_F(RigPublishing, BedTrackPlaysOnItsSpeakerThroughThatChannelsEQ) {
  const TALVENFilterSpec boost{"peak", 1000, 1.4f, 9};
  writeRig("Eq", speakersJson({R"({"name": "L", "channel": 1, "x": -1, "y": 0, "z": 1.7})",
                               R"({"name": "R", "channel": 2, "x": 1, "y": 0, "z": 1.7})",
                               R"({"name": "C", "channel": 3, "x": 0, "y": 0, "z": 2,
                                   "filters": [{"type": "peak", "freq": 1000, "q": 1.4, "gain_db": 9}]})"}));
  auto tone = std::make_shared<std::vector<float>>(4800);
  for (size_t i = 0; i < tone->size(); ++i) (*tone)[i] = 0.05f * std::sin(0.131f * static_cast<float>(i));
  const int32_t slot = addObject("centre-bed", tone);
  bedMap["centre-bed"] = "C";
  SpeakerRig rig;
  rig.load();
  rig.setOutputMode("rig");
  ASSERT_TRUE(rig.loadRig("Eq"));
  EXPECT_EQ(mixer().object(slot).bedCh, 3);
  EXPECT_TRUE(channelFXOn.load());
  EXPECT_FALSE(binauralOn.load());
  mixer().updateAudibility();
  play();
  const RenderPlanes out = renderOffline(mixer(), 4800, 480);

  TALVENBiquad reference;
  setCoefficients(reference, TALVENChannelFX::coefficients(boost, 48000));
  for (size_t i = 0; i < tone->size(); ++i) {
    ASSERT_NEAR(out[2][i], std::tanh(reference.process((*tone)[i])), 1e-6f) << i;
    ASSERT_EQ(out[0][i], 0.0f);
  }
}

// With binaural forced, a bed on the speaker at the listener's right reaches the
// left ear (output 1) 31 samples (0.65 ms, around half the head) after the right
// ear (output 2).
TEST_F(RigPublishing, BinauralFoldFollowsTheRigPositions) {
  writeRig("Sides", speakersJson({R"({"name": "Rss", "channel": 1, "x": 2, "y": 0, "z": 0})",
                                  R"({"name": "Lss", "channel": 2, "x": -2, "y": 0, "z": 0})",
                                  R"({"name": "C", "channel": 3, "x": 0, "y": 0, "z": 2})"}));
  auto click = std::make_shared<std::vector<float>>(2048, 0.0f);
  (*click)[700] = 0.5f;
  addObject("side-bed", click);
  bedMap["side-bed"] = "Rss";
  SpeakerRig rig;
  rig.load();
  rig.setOutputMode("binaural");
  ASSERT_TRUE(rig.loadRig("Sides"));
  EXPECT_TRUE(binauralOn.load());
  mixer().updateAudibility();
  play();
  const RenderPlanes out = renderOffline(mixer(), 2048, 256);
  const auto first = [](const std::vector<float>& plane) {
    return std::find_if(plane.begin(), plane.end(), [](float v) { return v != 0.0f; }) - plane.begin();
  };
  EXPECT_EQ(first(out[1]), 700);
  EXPECT_EQ(first(out[0]), 731);
  EXPECT_EQ(first(out[2]), 2048);  // every other channel is cleared
}

TEST_F(RigPublishing, BedRouting) {
  const std::vector<TALVENRigSpeaker> rig916 = SpeakerRig::builtinRig916();
  const Samples content = std::make_shared<std::vector<float>>(16, 0.0f);
  struct Object {
    std::string key;
    int32_t slot;
  };
  std::vector<Object> objects;
  for (const char* key : {"top", "top#R", "lost", "left", "orphan"}) objects.push_back({key, addObject(key, content)});
  bedMap = {{"top", "Lts"}, {"lost", "Zz"}, {"left", "M+030"}, {"no-object", "C"}};
  const auto bedChannel = [&](const char* key) {
    for (const Object& o : objects)
      if (o.key == key) return mixer().object(o.slot).bedCh;
    return -1;
  };
  VoiceMixerTables::objects(mixer())[objects.back().slot].bedCh = 9;  // cleared by every routing

  SpeakerRig rig;

  rig.load();  // loads the 9.1.6 rig, which has Ltm but no Lts
  EXPECT_EQ(bedChannel("top"), 13);    // Lts → Ltm
  EXPECT_EQ(bedChannel("top#R"), 13);  // the right half of a split stereo track
  EXPECT_EQ(bedChannel("lost"), 0);
  EXPECT_EQ(bedChannel("left"), 1);
  EXPECT_EQ(bedChannel("orphan"), 0);
  EXPECT_EQ(logLinesWith("BedRouting:").back(), "BedRouting: 3 geroutet, 1 ohne Kanal · 4 Labels, 16 Speaker");

  // A stereo stage track keeps its halves on L and R through every bed routing.
  trackTypes["stage"] = TALVENTrackType::stage;
  const int32_t left = addObject("stage", content);
  const int32_t right = addObject("stage#R", content);
  rig.routeBeds();
  EXPECT_EQ(mixer().object(left).bedCh, 1);
  EXPECT_EQ(mixer().object(right).bedCh, 2);
  trackTypes.clear();

  // With an empty rig every label is unrouted.
  rig.setSpeakers({});
  rig.apply();
  for (const Object& o : objects) EXPECT_EQ(bedChannel(o.key.c_str()), 0) << o.key;
  EXPECT_EQ(logLinesWith("BedRouting:").back(), "BedRouting: 0 geroutet, 4 ohne Kanal · 4 Labels, 0 Speaker");
}

// Choosing another rig pans the voices over it at once, not from the next feed.
TEST_F(RigPublishing, ARigChangeReachesThePanningAtOnce) {
  SpeakerRig rig;
  rig.load();  // the 9.1.6 rig
  const int32_t slot = addObject("above", std::make_shared<std::vector<float>>(480, 0.1f));
  mixer().setPosition("above", 0.3f, 1.8f, 0.4f);
  mixer().updateAudibility();
  const int32_t voice = mixer().object(slot).voice;
  ASSERT_GE(voice, 0);
  ASSERT_TRUE(rig.loadRig("Studio_Two_7.1.4"));
  TALVENRigSpeakerList sorted = SpeakerRig::builtinRig714();
  sortRigSpeakersByChannel(sorted);
  const std::vector<float> pan = rigPanGains(sorted, 0.3f, 1.8f, 0.4f, 0, globalFocus.load());
  const float distance = 1.0f / ((std::hypot(0.3f, 1.8f, 0.4f) - 1.0f) * distanceRolloff.load() + 1.0f);
  for (int k = 0; k < 16; ++k)
    EXPECT_FLOAT_EQ(mixer().tgtGain(voice, k).load(), k < 12 ? distance * pan[static_cast<size_t>(k)] : 0.0f) << k;
}

// A rig file with numbers no float holds plays finite audio, over the rig and
// folded to two ears.
TEST_F(RigPublishing, ARigWithNumbersOutOfRangePlaysFiniteAudio) {
  writeRig("Wild", R"({"focus": 1e39, "cut_x": 1e39, "speakers": [
      {"name": "L", "channel": 1, "x": 1e39, "y": 0, "z": 1},
      {"name": "R", "channel": true, "x": 1, "y": 0, "z": 1},
      {"name": "C", "channel": 3, "x": 0, "y": 0, "z": 2,
       "filters": [{"type": "peak", "freq": 1000, "gain_db": 1e39}]},
      {"name": "Ls", "channel": 4, "x": -1, "y": 0, "z": -1}]})");
  auto tone = std::make_shared<std::vector<float>>(9600);
  for (size_t i = 0; i < tone->size(); ++i) (*tone)[i] = 0.2f * std::sin(0.131f * static_cast<float>(i));
  addObject("tone", tone);
  mixer().setPosition("tone", 0.5f, 0.2f, 0.8f);
  for (const char* mode : {"rig", "binaural"}) {
    SCOPED_TRACE(mode);
    SpeakerRig rig;
    rig.load();
    rig.setOutputMode(mode);
    ASSERT_TRUE(rig.loadRig("Wild"));
    mixer().updateAudibility();
    play();
    const RenderPlanes out = renderOffline(mixer(), 4800, 480);
    for (const auto& plane : out)
      for (float v : plane) ASSERT_TRUE(std::isfinite(v));
    float loudest = 0;
    for (const auto& plane : out) loudest = std::max(loudest, *std::max_element(plane.begin(), plane.end()));
    EXPECT_GT(loudest, 0.01f) << "and still plays";
  }
}

// Rigs, EQ settings and the output mode change on this thread while another
// renders: the thread sanitizer build shows that nothing the render thread
// reads is written or freed under it.
TEST_F(RigPublishing, RigsAndEQChangeWhileRendering) {
  writeRig("A", speakersJson({R"({"name": "L", "channel": 1, "x": -1, "y": 0, "z": 1.7,
                                 "filters": [{"type": "highpass", "freq": 80}, {"type": "peak", "freq": 900, "gain_db": 4}]})",
                              R"({"name": "R", "channel": 2, "x": 1, "y": 0, "z": 1.7})",
                              R"({"name": "C", "channel": 3, "x": 0, "y": 0, "z": 2,
                                 "filters": [{"type": "lowshelf", "freq": 200, "gain_db": -6}]})"}));
  auto tone = std::make_shared<std::vector<float>>(48000);
  for (size_t i = 0; i < tone->size(); ++i) (*tone)[i] = 0.1f * std::sin(0.05f * static_cast<float>(i));
  addObject("swap-a", tone);
  addObject("swap-b", tone);
  bedMap = {{"swap-a", "C"}};
  SpeakerRig rig;
  rig.load();
  mixer().updateAudibility();
  play();
  std::atomic<bool> stop{false};
  std::thread render([&] {
    std::vector<std::vector<float>> planes(16, std::vector<float>(256));
    std::vector<float*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    while (!stop.load()) mixer().renderBlock(pointers.data(), 16, 256);
  });
  const char* modes[] = {"auto", "binaural", "rig"};
  for (int round = 0; round < 60; ++round) {
    switch (round % 4) {
      case 0: rig.loadRig("A"); break;
      case 1: rig.loadRig("Studio_Two_7.1.4"); break;
      case 2:
        rig.setFilters({{1, {{"peak", 100.0f + static_cast<float>(round), 2, 6}}}, {3, {{"notch", 500, 4, 0}}}});
        rig.apply();
        break;
      default:
        rig.setOutputMode(modes[round % 3]);
        rig.apply();
    }
    bedMap = {{round % 2 ? "swap-a" : "swap-b", "C"}};
    rig.routeBeds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mixer().collectRetired();
  }
  stop = true;
  render.join();
  // One more block (this thread renders now) lets the last replaced instances go.
  std::vector<float> plane(256);
  std::vector<float*> pointers(16, plane.data());
  mixer().renderBlock(pointers.data(), 16, 256);
  mixer().collectRetired();
  EXPECT_EQ(mixer().retiredCount(), 0u);
}

}  // namespace speaker_rig_publish_test
