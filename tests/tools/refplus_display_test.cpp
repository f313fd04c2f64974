// The reference-plus pane's drawing rules as plain values: a lane's blocks
// (width by the lane's own length, the 1-point gap, the 3-point floor, the
// start written only above 46 points), the state colours, and the fold card's
// texts, verdicts and bar fills against a profile's limits.
#include "analysis/ref_profile_store.h"
#include "tools/reference/refplus_display.h"

#include <gtest/gtest.h>

#include <cstring>

namespace refplus_display_test {

namespace {

// The state defaults to "mid" because the block geometry under test depends only on the times.
TLVRefSegment segment(double start, double end, const char* state = "mid") {
  TLVRefSegment s;
  s.start = start;
  s.end = end;
  s.state = state;
  return s;
}

}  // namespace

// A block's width is its duration over the lane's length times the lane's width: 10 of 60 s on 600
// points give 100. It is drawn one narrower, 99, and the next block starts at 100.
TEST(RefPlusDisplay, ABlockIsItsShareOfItsOwnLaneDrawnOneNarrowerAndAtLeastThree) {
  const struct {
    const char* name;
    std::vector<TLVRefSegment> segments;
    // The last case shows the floor under a lane's length: 0.05 s are measured against 0.1 s, so
    // the block takes 50 of 100 points and not all of them.
    double laneWidth;
    // A block starts one point after the drawn end of the one before. With no length the first
    // block is drawn 3 wide, so the second starts at 4 although the first one's share is 0.
    std::vector<double> widths, drawn, xs;
    // The label depends on the share and not on the drawn width: 46.5 is labelled although only
    // 45.5 are drawn.
    std::vector<bool> labelled;
  } cases[] = {
      {"two sections", {segment(0, 10), segment(10, 60)}, 600, {100, 500}, {99, 499}, {0, 100}, {true, true}},
      {"exactly 46 has no label", {segment(0, 1), segment(1, 10)}, 460, {46, 414}, {45, 413}, {0, 46}, {false, true}},
      {"46.5 has one", {segment(0, 1), segment(1, 10)}, 465, {46.5, 418.5}, {45.5, 417.5}, {0, 46.5}, {true, true}},
      {"zero length", {segment(0, 0), segment(0, 20)}, 200, {0, 200}, {3, 199}, {0, 4}, {false, true}},
      {"a lane shorter than 0.1 s", {segment(0, 0.05)}, 100, {50}, {49}, {0}, {true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<RefPlusBlock> blocks = refPlusLaneBlocks(c.segments, c.laneWidth);
    ASSERT_EQ(blocks.size(), c.widths.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_NEAR(blocks[i].width, c.widths[i], 1e-9) << i;
      EXPECT_NEAR(blocks[i].drawn, c.drawn[i], 1e-9) << i;
      EXPECT_NEAR(blocks[i].x, c.xs[i], 1e-9) << i;
      EXPECT_EQ(blocks[i].labelled, c.labelled[i]) << i;
    }
  }
  const std::vector<RefPlusBlock> two = refPlusLaneBlocks({segment(0, 10), segment(10, 60)}, 600);
  EXPECT_EQ(two[0].start + "–" + two[0].end, "0:00–0:10");
  EXPECT_EQ(two[1].start + "–" + two[1].end, "0:10–1:00");
  // An empty lane still has a length of 1, so dividing by it stays defined.
  EXPECT_EQ(refPlusLaneTotal({}), 1.0);
  EXPECT_TRUE(refPlusLaneBlocks({}, 600).empty());
}

TEST(RefPlusDisplay, StatesTakeTheirRoleAndOpacityAndUnknownOnesGlow) {
  const struct {
    // "loud" stands for a state the code does not know; it has to look like "peak".
    const char* state;
    const char* role;
    double opacity;
  } cases[] = {{"empty", "textDim", 0.35}, {"thin", "accent", 0.3}, {"mid", "accent", 0.5},
               {"full", "accent", 0.75}, {"peak", "glow", 0.85},    {"loud", "glow", 0.85}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const RefPlusShade shade = refPlusStateShade(c.state);
    EXPECT_STREQ(shade.role, c.role);
    EXPECT_DOUBLE_EQ(shade.opacity, c.opacity);
  }
}

TEST(RefPlusDisplay, TilesFormatWithoutTheLocaleAndWarnOnlyBeyondTheirLimits) {
  const TLVRefProfile profile = TALVENRefProfileStore::defaultProfile();
  TLVRefFold fold;
  // The level and bass tiles show one decimal, the peaks and the correlation two. The true peak's
  // value has no unit because its label, dBTP, already is one.
  fold.foldLevelDB = -2.345f;
  fold.bassGainDB = 1.04f;
  fold.foldPeakDB = -0.5f;
  fold.foldTruePeak = -1.2f;
  fold.correlation = 0.734f;
  std::array<RefPlusTile, 5> tiles = refPlusFoldTiles(fold, profile);
  const char* values[] = {"-2.3 dB", "+1.0 dB", "-0.50 dB", "-1.20", "0.73"};
  const char* labels[] = {"rp_f_m_level", "rp_f_m_bass", "rp_f_m_peak", "dBTP", "rp_f_m_corr"};
  for (size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(tiles[i].value, values[i]) << i;
    EXPECT_EQ(tiles[i].label, labels[i]) << i;
    // Only the true peak's label is shown as it stands; the others are keys to be looked up in the
    // language.
    EXPECT_EQ(tiles[i].verbatim, i == 3) << i;
    EXPECT_EQ(tiles[i].severity, "ok") << i;
  }

  const struct {
    const char* name;
    size_t tile;
    // Lambdas without captures convert to this plain function pointer. The limit is passed in, so
    // the bass cases follow the profile and hold no number of their own.
    void (*set)(TLVRefFold&, float limit);
    const char* severity;
  } cases[] = {
      {"true peak -1.0", 3, [](TLVRefFold& f, float) { f.foldTruePeak = -1.0f; }, "ok"},
      {"true peak -0.99", 3, [](TLVRefFold& f, float) { f.foldTruePeak = -0.99f; }, "warn"},
      {"correlation 0.2", 4, [](TLVRefFold& f, float) { f.correlation = 0.2f; }, "ok"},
      {"correlation 0.19", 4, [](TLVRefFold& f, float) { f.correlation = 0.19f; }, "warn"},
      {"bass at the limit", 1, [](TLVRefFold& f, float limit) { f.bassGainDB = limit; }, "ok"},
      {"bass above", 1, [](TLVRefFold& f, float limit) { f.bassGainDB = limit + 0.01f; }, "warn"},
      {"clip", 2, [](TLVRefFold& f, float) { f.clipRisk = true; }, "fail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes a fresh copy of the fold whose tiles were all "ok", so a verdict comes
    // from that one change.
    TLVRefFold changed = fold;
    c.set(changed, profile.bassGainWarnDB);
    EXPECT_EQ(refPlusFoldTiles(changed, profile)[c.tile].severity, c.severity);
  }
}

TEST(RefPlusDisplay, SharesColourByTheProfilesLimitsAndFillAtMostTheWholeBar) {
  TLVRefProfile profile = TALVENRefProfileStore::defaultProfile();
  // Both limits are set here so that the cases do not depend on the default profile's figures.
  profile.heightWarnPct = 4;
  profile.lfeWarnPct = 12;
  // The two limits work in opposite directions: height warns below its limit (3.99 under 4), the
  // LFE above its own (12.01 over 12). A value equal to the limit does not warn in either.
  const struct {
    float bed, height, lfe;
    const char* heightRole;
    const char* lfeRole;
    double bedFill;
    const char* bedText;
  } cases[] = {
      {37.6f, 4, 12, "glow", "textDim", 0.376, "38%"},
      {100, 3.99f, 12.01f, "warn", "warn", 1.0, "100%"},
      {150, 20, 0, "glow", "textDim", 1.0, "150%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bedText);
    TLVRefFold fold;
    fold.bedShare = c.bed;
    fold.heightShare = c.height;
    fold.lfeShare = c.lfe;
    const std::array<RefPlusShare, 3> shares = refPlusFoldShares(fold, profile);
    EXPECT_STREQ(shares[0].role, "accent");
    EXPECT_STREQ(shares[1].role, c.heightRole);
    EXPECT_STREQ(shares[2].role, c.lfeRole);
    // The fill stops at the whole bar while the text does not: a share of 150 fills 1.0 and still
    // reads "150%".
    EXPECT_NEAR(shares[0].fill, c.bedFill, 1e-6);
    EXPECT_EQ(shares[0].value, c.bedText);
  }
  EXPECT_EQ(refPlusFoldShares({}, profile)[2].label, "LFE");
  EXPECT_TRUE(refPlusFoldShares({}, profile)[2].verbatim);
}

}  // namespace refplus_display_test
