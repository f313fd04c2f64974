// The player's lift: a stereo file brought to 48 kHz and rendered into five
// stems with their roles, and the scene that places them by their roles' zones.
#include "lift/lift_scene.h"
#include "project/role_catalogue.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace lift_scene_test {

namespace {

namespace fs = std::filesystem;

// One vector per channel, not interleaved. The two tones differ in pitch and level, so the
// difference of the channels is not silent.
std::vector<std::vector<float>> stereo(size_t frames) {
  std::vector<std::vector<float>> planes(2, std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i) {
    planes[0][i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    planes[1][i] = 0.4f * std::sin(static_cast<float>(i) * 0.031f);
  }
  return planes;
}

std::vector<std::string> rolesOf(const std::vector<TALVENLiftStem>& stems) {
  std::vector<std::string> roles;
  for (const auto& stem : stems) roles.push_back(stem.role);
  return roles;
}

// The order is part of what is tested: the suffixes, lengths and zones in the cases below are
// matched to these roles by index.
const std::vector<std::string> kFiveRoles{"lrms.l", "lrms.r", "lrms.mid", "lrms.side.l", "lrms.side.r"};

std::string folder(const std::string& name) { return testenv::scratchFolder("lift_scene") + "/" + name; }

TEST(LiftStereo, AStereoFileBecomesFiveStemsOfItsCopyAt48kHz) {
  const std::string src = folder("a/in/track.wav");
  // One second of sound: 44100 frames at 44100 Hz have to become 48000 frames after the
  // conversion, which the sample count below checks.
  testenv::writeFloatWav(src, stereo(44100), 44100);
  const std::string out = folder("a/_stems");
  fs::create_directories(out);
  const auto stems = liftStereoToLRMSStems(src, out);
  ASSERT_EQ(rolesOf(stems), kFiveRoles);
  const char* suffixes[] = {"_L", "_R", "_M", "_Side_L", "_Side_R"};
  for (size_t i = 0; i < stems.size(); ++i) {
    SCOPED_TRACE(stems[i].url);
    // The stems carry the name of the converted copy, not that of "track.wav".
    EXPECT_EQ(stems[i].url, out + "/lrms_src48" + suffixes[i] + ".wav");
    EXPECT_TRUE(stems[i].name.empty());
    // soxi prints the bare value and a newline, so the newline belongs to the expected text; -r
    // asks for the rate, -s for the samples per channel.
    EXPECT_EQ(testenv::commandOutput("soxi -r '" + stems[i].url + "'"), "48000\n");
    EXPECT_EQ(testenv::commandOutput("soxi -s '" + stems[i].url + "'"), "48000\n");
  }
  // The copy stays beside the stems, as 24-bit integers although the source holds floats.
  const std::string copy = out + "/lrms_src48.wav";
  EXPECT_EQ(testenv::commandOutput("soxi -b '" + copy + "'"), "24\n");
  EXPECT_EQ(testenv::commandOutput("soxi -e '" + copy + "'"), "Signed Integer PCM\n");

  // A mono source gives its left and right stems only.
  const std::string mono = folder("a/in/mono.wav");
  testenv::writeFloatWav(mono, {stereo(4800)[0]}, 48000);
  const std::string monoOut = folder("a/mono_stems");
  fs::create_directories(monoOut);
  EXPECT_EQ(rolesOf(liftStereoToLRMSStems(mono, monoOut)), (std::vector<std::string>{"lrms.l", "lrms.r"}));
}

TEST(LiftStereo, WhenTheConversionFailsOnlyASourceAt48kHzIsRenderedAsItIs) {
  // The same blocked conversion with two sources: at 48000 Hz the source can be rendered directly,
  // at 44100 Hz the result has to be empty.
  for (const double rate : {48000.0, 44100.0}) {
    SCOPED_TRACE(rate);
    const std::string tag = std::to_string(static_cast<int>(rate));
    const std::string src = folder("b" + tag + "/in/song.wav");
    testenv::writeFloatWav(src, stereo(4800), rate);
    const std::string out = folder("b" + tag + "/_stems");
    // A folder where the converted copy would go: the conversion cannot write it.
    fs::create_directories(out + "/lrms_src48.wav");
    const auto stems = liftStereoToLRMSStems(src, out);
    if (rate == 48000) {
      ASSERT_EQ(rolesOf(stems), kFiveRoles);
      // Index 2 is the mid stem. Its name comes from the source "song", which shows that the
      // source itself was rendered and not a copy.
      EXPECT_EQ(stems[2].url, out + "/song_M.wav");
      EXPECT_EQ(testenv::commandOutput("soxi -r '" + stems[2].url + "'"), "48000\n");
    } else {
      EXPECT_TRUE(stems.empty());
      // The refusal comes before the first stem is written, so no file at the wrong rate is left
      // behind.
      EXPECT_FALSE(fs::exists(out + "/song_L.wav"));
    }
  }
}

TEST(LiftScene, StemsArePlacedByTheZonesOfTheirRoles) {
  const std::string dir = folder("scene");
  std::vector<TALVENLiftStem> stems;
  // The longest stem is neither the first nor the last: 96000 frames at 48000 Hz give the 2.0
  // seconds expected below, where the sum of all five would give 5.5.
  const size_t lengths[] = {48000, 96000, 24000, 48000, 48000};
  for (size_t i = 0; i < kFiveRoles.size(); ++i) {
    const std::string path = dir + "/stem" + std::to_string(i) + ".wav";
    testenv::writeFloatWav(path, {std::vector<float>(lengths[i], 0.1f)}, 48000);
    stems.push_back({path, kFiveRoles[i], ""});
  }
  // One stem gets a name of its own. It replaces the role as the element's name, while the id is
  // still built from the role: "lift_3_lrms.side.l".
  stems[3].name = "Wide";
  const TALVENNeutralScene scene = makeLiftStemScene(stems, "Song");
  EXPECT_EQ(scene.meta.title, "Song");
  EXPECT_EQ(scene.meta.author, "");
  EXPECT_EQ(scene.meta.sampleRate, 48000);
  EXPECT_EQ(scene.meta.bitDepth, 24);
  EXPECT_EQ(scene.meta.frameRate, "24");
  EXPECT_DOUBLE_EQ(scene.meta.duration, 2.0);
  ASSERT_EQ(scene.elements.size(), 5u);
  // Left and right share the centre zone, so it is the mid and the two side stems that show the
  // roles being told apart.
  const char* zones[] = {"center", "center", "front-center", "wide-l", "wide-r"};
  for (size_t i = 0; i < 5; ++i) {
    const TALVENNeutralElement& e = scene.elements[i];
    SCOPED_TRACE(e.id);
    EXPECT_EQ(e.id, "lift_" + std::to_string(i) + "_" + kFiveRoles[i]);
    EXPECT_EQ(e.name, i == 3 ? "Wide" : kFiveRoles[i]);
    EXPECT_EQ(e.kind, "object");
    EXPECT_EQ(e.role, kFiveRoles[i]);
    EXPECT_EQ(e.audio.fileURL, stems[i].url);
    // The files written above have one channel, hence the single index 0.
    EXPECT_EQ(e.audio.channels, std::vector<int>{0});
    EXPECT_EQ(e.size, 0);
    EXPECT_EQ(e.gainDB, 0);
    const TALVENZonePosition at = placementZonePosition(zones[i]);
    // One key is the whole trajectory: the stem stays where its zone puts it.
    EXPECT_EQ(e.trajectory, (std::vector<TALVENNeutralKey>{{0, at.x, at.y, at.z, 0}}));
  }
  // The zones are not all the room's centre: the test would prove nothing then.
  EXPECT_NE(placementZonePosition("wide-l"), placementZonePosition("center"));

  // Without stems the scene still carries its fixed rate, bit depth and frame rate; the duration
  // falls to 0.
  const TALVENNeutralScene empty = makeLiftStemScene({}, "Nothing");
  EXPECT_TRUE(empty.elements.empty());
  EXPECT_EQ(empty.meta.duration, 0);
  EXPECT_EQ(empty.meta.sampleRate, 48000);
  EXPECT_EQ(empty.meta.bitDepth, 24);
  EXPECT_EQ(empty.meta.frameRate, "24");

  // An unreadable stem: both channels, and no say in the duration.
  const TALVENNeutralScene partly =
      makeLiftStemScene({{dir + "/missing.wav", "lrms.mid", ""}, stems[2]}, "Partly");
  // The unreadable stem keeps its place in the scene and is not dropped.
  ASSERT_EQ(partly.elements.size(), 2u);
  EXPECT_EQ(partly.elements[0].audio.channels, (std::vector<int>{0, 1}));
  // Comes from the readable stem alone: 24000 frames at 48000 Hz.
  EXPECT_DOUBLE_EQ(partly.meta.duration, 0.5);
}

}  // namespace

}  // namespace lift_scene_test
