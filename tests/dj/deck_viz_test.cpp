// The decks' balls: shades of the deck colour against Python's colorsys, the
// colour keys and pump flags of deck and other balls, merging a deck's
// setting, and the morph shapes with their scatter offsets.
#include "app/color_hex.h"
#include "app/headless_scene.h"
#include "core/settings_mirrors.h"
#include "dj/deck_morph.h"
#include "dj/deck_viz.h"
#include "mixer/mixer_fixture.h"
#include "scene3d/ball_colors.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sstream>

namespace deck_viz_test {

namespace {

// The tests share program-wide state: the deck object lists, the viz registry, the ball defaults
// and the scene pointer. SetUp and TearDown bring it to a known start and back, so a test may
// change it freely.
class DeckVizTest : public ::testing::Test {
 protected:
  // Deck a gets seven objects because the shades repeat after six: t7 has to come out like t1.
  void SetUp() override {
    deckSpaceScene = &scene;
    djDeckObjects["a"] = {{"DJA0/t1", 1, {}}, {"DJA0/t2", 2, {}}, {"DJA0/t3", 3, {}}, {"DJA0/t4", 4, {}},
                          {"DJA0/t5", 5, {}}, {"DJA0/t6", 6, {}}, {"DJA0/t7", 7, {}}};
    djDeckObjects["b"] = {{"DJB1/x", 1, {}}};
    // Lookups by ball key go through these maps, so they are rebuilt once the object lists have
    // been filled or cleared.
    rebuildDeckKeyMaps();
  }
  // The pointer is cleared while the scene member still exists, since the fixture is destroyed
  // after TearDown. The registry is assigned whole because a test also erases an entry.
  void TearDown() override {
    deckSpaceScene = nullptr;
    djDeckObjects.clear();
    rebuildDeckKeyMaps();
    deckVizRegistry = {{"a", {"deck", "16C6D9", true}}, {"b", {"deck", "7D5CFF", true}}};
    ballColorModeDefault = "palette";
    ballColorHexDefault = "7C5CFF";
  }
  HeadlessSpaceScene scene;
};

TEST_F(DeckVizTest, ShadesOfTheDeckColourMatchColorsys) {
  // colorsys: RGB → HSV, the shade's steps and floors, back to RGB.
  std::string out;
  // For 16C6D9, s is about 0.899 and v about 0.851. Shade 2 lowers them to about 0.759 and 0.671,
  // so none of the four shades printed here reaches a floor.
  ASSERT_EQ(testenv::runPython("import colorsys\n"
                               "r, g, b = 0x16 / 255, 0xC6 / 255, 0xD9 / 255\n"
                               "h, s, v = colorsys.rgb_to_hsv(r, g, b)\n"
                               "for n in (0, 1, 2, 6):\n"
                               "    k = n % 6\n"
                               "    s2 = max(min(s - 0.07 * k, 1), 0.35)\n"
                               "    v2 = max(min(v - 0.09 * k, 1), 0.42)\n"
                               "    print('%.6f %.6f %.6f' % colorsys.hsv_to_rgb(h, s2, v2))\n",
                               &out),
            0);
  std::istringstream expected(out);
  // The order must match Python's n values, as the lines are read in step. An object's number less
  // one is its n, so t7 has n = 6 and wraps to shade 0.
  const char* keys[] = {"DJA0/t1", "DJA0/t2", "DJA0/t3", "DJA0/t7"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    double r = 0, g = 0, b = 0;
    expected >> r >> g >> b;
    ASSERT_TRUE(deckBallOwns(key));
    // White is the caller's own colour; getting it back would mean the deck's mode was ignored.
    const QColor got = deckBallColor(key, Qt::white, 0.5f);
    EXPECT_NEAR(got.redF(), r, 1e-3);
    EXPECT_NEAR(got.greenF(), g, 1e-3);
    EXPECT_NEAR(got.blueF(), b, 1e-3);
  }
  // Ball 1 is the deck colour itself; mode "single" gives it to every ball.
  EXPECT_EQ(deckBallColor("DJA0/t1", Qt::white, 0).rgb(), nsColorFromHex("16C6D9").rgb());
  // An empty optional leaves that field as it was, so the hex set at the start still applies here.
  setDeckViz(DJSlot::a, std::string("single"), std::nullopt, std::nullopt);
  EXPECT_EQ(deckBallColor("DJA0/t3", Qt::white, 0).rgb(), nsColorFromHex("16C6D9").rgb());
  setDeckViz(DJSlot::a, std::string("palette"), std::nullopt, std::nullopt);
  // Mode "palette" hands back the caller's colour, yellow here to tell it from the white used
  // above.
  EXPECT_EQ(deckBallColor("DJA0/t3", Qt::yellow, 0), QColor(Qt::yellow));
  setDeckViz(DJSlot::a, std::string("level"), std::nullopt, std::nullopt);
  EXPECT_EQ(deckBallColor("DJA0/t3", Qt::yellow, 0.9f), levelColor(0.9f));
}

TEST_F(DeckVizTest, ColourKeysAndPumpsThroughTheMonitorsRules) {
  // The rules as the program hands them to the space monitor.
  deckBallRules.owns.fill(deckBallOwns);
  deckBallRules.colorKey.fill(deckBallColorKey);
  deckBallRules.pumps.fill(deckBallPumps);
  // The key joins slot, mode, hex and shade: t3 gives shade 2. The level is left out, so a
  // deck-coloured ball keeps its key while its loudness changes.
  EXPECT_EQ(deckObjectColorKey("DJA0/t3", 0.47f), "adeck16C6D92");
  EXPECT_EQ(deckObjectColorKey("DJB1/x", 0.47f), "bdeck7D5CFF0");
  setDeckViz(DJSlot::a, std::string("level"), std::nullopt, std::nullopt);
  // The level enters the key in coarse steps: 0.47 × 20 = 9.4 gives 9, and 1.0 gives 20. The "d"
  // keeps deck keys apart from the plain "l9" of other balls.
  EXPECT_EQ(deckObjectColorKey("DJA0/t3", 0.47f), "dl9");
  EXPECT_EQ(deckObjectColorKey("DJA0/t3", 1.0f), "dl20");
  // Balls of no deck follow the settings.
  ballColorModeDefault = "level";
  EXPECT_EQ(deckObjectColorKey("trk1", 0.47f), "l9");
  ballColorModeDefault = "palette";
  ballColorHexDefault = "ABCDEF";
  EXPECT_EQ(deckObjectColorKey("trk1", 0.47f), "paletteABCDEF");
  const TALVENColor base{0.1, 0.2, 0.3, 1};
  // The default hex is part of the key in palette mode, yet the colour stays the caller's base.
  EXPECT_EQ(deckObjectColor("trk1", base, 0.5f), base);
  // Pump: the deck's flag, else the setting.
  setDeckViz(DJSlot::b, std::nullopt, std::nullopt, false);
  EXPECT_FALSE(deckObjectPumps("DJB1/x"));
  EXPECT_TRUE(deckObjectPumps("DJA0/t1"));
  EXPECT_EQ(deckVizRegistry["b"], (TLVDeckViz{"deck", "7D5CFF", false}));
  // A slot without a setting starts from the defaults.
  deckVizRegistry.erase("b");
  // The pump flag set to false above went with the erased entry, so it is true again here.
  setDeckViz(DJSlot::b, std::nullopt, std::string("FF0000"), std::nullopt);
  EXPECT_EQ(deckVizRegistry["b"], (TLVDeckViz{"deck", "FF0000", true}));
  // One refresh for each of the three setDeckViz calls; writing the defaults or the registry
  // directly causes none.
  EXPECT_EQ(scene.styleRefreshes, 3);
  deckBallRules = {};
}

TEST_F(DeckVizTest, MorphShapes) {
  const auto near = [](TALVENPosition got, TALVENPosition want) {
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.z, want.z, 1e-4);
  };
  // Amount 0.25 of "spin" is a quarter turn. "ring" moves x and z out to radius 1 and keeps y; a
  // ball on the axis has no direction and stays. "wide" with amount 2 gives 0.2 × (1 + 2) = 0.6.
  // An unknown shape still clamps, 3 to 1, while "none" returns the base untouched.
  const struct {
    const char* shape;
    uint64_t index;
    TALVENPosition base;
    float amount;
    TALVENPosition want;
  } cases[] = {
      {"spin", 0, {1, 0, 0}, 0.25f, {0, 0, 1}},
      {"ring", 0, {0.5f, 0.2f, 0}, 1, {1, 0.2f, 0}},
      {"ring", 0, {0, 0.3f, 0}, 1, {0, 0.3f, 0}},
      {"explode", 0, {0.5f, 0.5f, 0.5f}, 1, {1, 1, 1}},
      {"dome", 0, {0, 0, 0}, 1, {0, 1, 0}},
      {"dome", 0, {2, 0.5f, 0}, 1, {1, 0, 0}},
      {"scatter", 0, {0, 0, 0}, 1, {-0.3605f, 0.23495f, 0.4991f}},
      {"scatter", 1, {0, 0, 0}, 1, {0.3027f, -0.4918f, -0.3805f}},
      {"explode", 0, {0.5f, 0.5f, 0.5f}, 2, {1, 1, 1}},
      {"wide", 0, {0.2f, 0, 0}, 2, {0.6f, 0, 0}},
      {"lift", 0, {3, 0, -2}, -0.3f, {3, 0, -2}},  // no amount: the base, unclamped
      {"none", 0, {3, 0, 0}, 1, {3, 0, 0}},
      {"unknown", 0, {3, 0, 0}, 1, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + " " + std::to_string(c.amount));
    near(morphShape(c.shape, c.index, c.base, c.amount), c.want);
  }
  // The raw offset has twice the y that the "scatter" shape applies: -0.9836 here against -0.4918
  // in the table, with x and z equal.
  near(scatterOffset(1), {0.3027f, -0.9836f, -0.3805f});
}

TEST_F(DeckVizTest, MorphMovesTheDecksObjectsInTheMixerAndTheMonitor) {
  TALVENVoiceMixer mixer;
  djDeckObjects["a"] = {{"DJA0/t1", 1, {0.5f, 0.2f, 0}}, {"DJA0/t2", 2, {0, 0, 1}}};
  rebuildDeckKeyMaps();
  // The balls must be in the scene before the morph, as the checks below read their positions
  // there.
  pushDeckObjectsToSpace();
  // The "#R" object has no entry of its own in the deck's list; it has to follow the position of
  // DJA0/t1.
  for (const char* key : {"DJA0/t1", "DJA0/t1#R", "DJA0/t2"}) mixertest::addObject(mixer, key, mixertest::sine(440, 480, 0.1f));
  applyDeckMorph(DJSlot::a, "ring", 1, mixer);
  const auto& right = mixer.object(mixer.objectSlots().at("DJA0/t1#R"));
  EXPECT_FLOAT_EQ(right.x, 1.0f);
  EXPECT_FLOAT_EQ(right.y, 0.2f);
  EXPECT_FLOAT_EQ(scene.balls.at("DJA0/t1").position.x, 1.0f);
  // Morphs start from the base every time.
  applyDeckMorph(DJSlot::a, "lift", 0.5f, mixer);
  // Starting from the ring's result would leave x at 1. From the base, x is 0.5 again and y is 0.2
  // + 0.5 = 0.7.
  EXPECT_FLOAT_EQ(scene.balls.at("DJA0/t1").position.x, 0.5f);
  EXPECT_FLOAT_EQ(scene.balls.at("DJA0/t1").position.y, 0.7f);
  // The deck's entry is removed altogether, not just emptied, so the morph must cope with a
  // missing slot.
  djDeckObjects.erase("b");
  applyDeckMorph(DJSlot::b, "lift", 0.5f, mixer);  // no objects: nothing moves
}

}  // namespace

}  // namespace deck_viz_test
