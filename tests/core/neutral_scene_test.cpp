/*
 * Checks a scene's derived facts, which are its summary, its split into beds and objects and its
 * effective duration, and the fades that an audio reference applies to sample blocks. Scenes are
 * built by small helpers and read without further setup. The fade tests pass the block's absolute
 * frame within the clip, since the gain depends on that position and not on earlier calls.
 */
#include "core/neutral_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace neutral_scene_test {
namespace {

// Channels are numbered from 0, and each key time becomes a trajectory point whose first field is
// that time and whose other fields are 0.
TALVENNeutralElement element(const std::string& id, const std::string& kind, int channelCount,
                             std::vector<double> keyTimes = {}) {
  TALVENNeutralElement e;
  e.id = id;
  e.kind = kind;
  for (int c = 0; c < channelCount; ++c) e.audio.channels.push_back(c);
  for (double t : keyTimes) e.trajectory.push_back({t, 0, 0, 0, 0});
  return e;
}

// A 7.1.2 bed and three objects, the last key of one object past the nominal length.
TALVENNeutralScene demoScene() {
  TALVENNeutralScene scene;
  scene.meta.title = "Demo";
  scene.meta.duration = 90.0;
  TALVENNeutralElement bed = element("bed", "bed", 8);
  bed.bedPositions.push_back({120.0, 0, 0, 0, 0});  // bed directions never extend the scene
  scene.elements = {bed, element("a", "object", 1, {0.0, 30.0}), element("b", "object", 1, {92.3}),
                    element("c", "object", 1)};
  return scene;
}

}  // namespace

TEST(NeutralScene, SummaryOfFixedScenes) {
  // The 11 channels are 8 from the bed plus 1 from each object. The length is 92.3 because the
  // last key of b lies past the nominal 90, while the bed's 120 is ignored.
  EXPECT_EQ(demoScene().summary(), "TALVENNeutralScene \"Demo\" — 1 beds, 3 objects, 11ch, 92.3s");
  EXPECT_EQ(TALVENNeutralScene{}.summary(), "TALVENNeutralScene \"\" — 0 beds, 0 objects, 0ch, 0.0s");
}

TEST(NeutralScene, FiltersMatchKindExactly) {
  TALVENNeutralScene scene = demoScene();
  // With its capital letter this element counts as neither an object nor a bed, and the filters
  // keep the scene's order for the rest.
  scene.elements.push_back(element("odd", "Object", 1));
  const auto objects = scene.objects();
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].id, "a");
  EXPECT_EQ(objects[2].id, "c");
  ASSERT_EQ(scene.beds().size(), 1u);
  EXPECT_EQ(scene.beds()[0].id, "bed");
}

// The result is the later of the nominal duration and the last object key: the bed's 80 leaves it
// at 60, the object's 75 raises it.
TEST(NeutralScene, EffectiveDuration) {
  TALVENNeutralScene scene;
  scene.meta.duration = 60;
  scene.elements = {element("bed", "bed", 2)};
  scene.elements[0].bedPositions.push_back({80.0, 0, 0, 0, 0});
  EXPECT_EQ(scene.effectiveDuration(), 60);
  scene.elements.push_back(element("o", "object", 1, {10.0, 75.0}));
  EXPECT_EQ(scene.effectiveDuration(), 75);
}

TEST(NeutralScene, FadeGainsAtThePartsPoints) {
  struct Case {
    const char* what;
    double fadeIn, fadeOut;
    const char* inCurve;
    const char* outCurve;
    int64_t clipFrames, frame;
    float gain;
  };
  // At 48000 Hz a 0.5 s fade-in spans 24000 frames, so frame 12000 is x = 0.5. There linear gives
  // x, exp x² = 0.25 and log √x = 0.7071; scurve is 3x² - 2x³, which at x = 0.25 gives 0.1875 -
  // 0.03125 = 0.15625. A 1 s fade-out in a 96000-frame clip starts at 48000, and its exp gain is 1
  // - x², so 0.75 halfway. A length of 0.00001 s is 0.48 frames and counts as none. INFINITY * 0
  // is NaN.
  const Case cases[] = {
      {"in start", 0.5, 0, "linear", "linear", 96000, 0, 0.0f},
      {"in half linear", 0.5, 0, "linear", "linear", 96000, 12000, 0.5f},
      {"in half exp", 0.5, 0, "exp", "linear", 96000, 12000, 0.25f},
      {"in half scurve", 0.5, 0, "scurve", "linear", 96000, 12000, 0.5f},
      {"in half log", 0.5, 0, "log", "linear", 96000, 12000, 0.70710678f},
      {"in quarter scurve", 0.5, 0, "scurve", "linear", 96000, 6000, 0.15625f},
      {"in end", 0.5, 0, "exp", "linear", 96000, 24000, 1.0f},
      {"capitalised curve is linear", 0.5, 0, "Exp", "linear", 96000, 12000, 0.5f},
      {"out last unchanged", 0, 1.0, "linear", "linear", 96000, 48000, 1.0f},
      {"out half linear", 0, 1.0, "linear", "linear", 96000, 72000, 0.5f},
      {"out half exp", 0, 1.0, "linear", "exp", 96000, 72000, 0.75f},
      {"out end", 0, 1.0, "linear", "linear", 96000, 96000, 0.0f},
      {"past the clip stays silent", 0, 1.0, "linear", "linear", 96000, 100000, 0.0f},
      // 1 s clip with 1 s fades each way: at 0.25 s the in-fade (0.25) is below the out-fade (0.75).
      {"overlap takes the smaller (in)", 1.0, 1.0, "linear", "linear", 48000, 12000, 0.25f},
      {"overlap takes the smaller (out)", 1.0, 1.0, "linear", "linear", 48000, 36000, 0.25f},
      {"less than one frame is no fade", 0.00001, 0, "linear", "linear", 96000, 0, 1.0f},
      {"non-finite length is no fade", NAN, INFINITY * 0, "linear", "linear", 96000, 0, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TALVENAudioRef ref;
    ref.fadeIn = c.fadeIn;
    ref.fadeOut = c.fadeOut;
    ref.fadeInCurve = c.inCurve;
    ref.fadeOutCurve = c.outCurve;
    // A value other than 1 shows that the gain multiplies the sample instead of replacing it.
    float sample = 2.0f;
    ref.applyFades({&sample, 1}, c.frame, c.clipFrames, 48000);
    EXPECT_NEAR(sample, 2.0f * c.gain, 2e-6f);
  }
}

TEST(NeutralScene, FadesDoNotDependOnTheBlockSize) {
  TALVENAudioRef ref;
  ref.fadeIn = 0.01;
  ref.fadeOut = 0.02;
  ref.fadeInCurve = "scurve";
  ref.fadeOutCurve = "log";
  // The fade-in takes frames 0 to 480 and the fade-out starts at 2400 - 960 = 1440, so frame 1000
  // lies between them at full gain.
  const int64_t clipFrames = 2400;
  std::vector<float> whole(clipFrames + 100, 1.0f);  // reaches past the clip's end
  ref.applyFades(whole, 0, clipFrames, 48000);
  for (size_t block : {1u, 64u, 480u}) {
    SCOPED_TRACE(block);
    std::vector<float> pieces(whole.size(), 1.0f);
    for (size_t at = 0; at < pieces.size(); at += block) {
      // The last block may be shorter: 2500 samples in blocks of 64 leave 4, and in blocks of 480
      // leave 100.
      const size_t n = std::min(block, pieces.size() - at);
      ref.applyFades({pieces.data() + at, n}, static_cast<int64_t>(at), clipFrames, 48000);
    }
    // Exact equality is intended: a gain carried from sample to sample would drift with the block
    // size, one worked out from the absolute frame does not.
    EXPECT_EQ(pieces, whole);
  }
  EXPECT_EQ(whole[0], 0.0f);
  EXPECT_EQ(whole[1000], 1.0f);
  // This index is the first frame past the clip, where the fade-out has reached silence.
  EXPECT_EQ(whole[clipFrames], 0.0f);
}

TEST(NeutralScene, FadesLeaveDegenerateBlocksAlone) {
  TALVENAudioRef ref;
  ref.fadeIn = 1.0;
  float sample = 3.0f;
  // With no clip frames there is no position to fade by, so the sample must stay as it is despite
  // the 1 s fade-in.
  ref.applyFades({&sample, 1}, 0, 0, 48000);  // empty clip
  EXPECT_EQ(sample, 3.0f);
  ref.applyFades({}, 0, 100, 48000);          // empty block
  ref.fadeIn = 1e300;                         // a frame count beyond 64 bits
  ref.applyFades({&sample, 1}, 1000, 48000, 48000);
  // The fade would last 4.8e304 frames, so frame 1000 is practically at its start and the gain is
  // nearly 0. A frame count forced into a 64-bit integer would overflow and could give a negative
  // or full gain, which these two bounds rule out.
  EXPECT_GE(sample, 0.0f);
  EXPECT_LT(sample, 1e-9f);
}

}  // namespace neutral_scene_test
