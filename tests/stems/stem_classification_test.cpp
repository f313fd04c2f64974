// Stem names classified against the built-in dictionary: the Part's examples
// one row per case, the steps on their own where a rule is subtle, and the
// reasons in both shipped languages.
#include "stems/stem_classification.h"

#include "support/strings_bundle.h"

#include <gtest/gtest.h>

namespace stem_classification_test {

namespace {

using Names = std::vector<std::string>;

struct Expected {
  std::string descriptor;
  std::string role;
  float confidence;
  std::string reason;  // English
  bool excluded = false;
  std::optional<std::string> side{};
  std::optional<std::string> base{};
  std::string zone = "front-center";
};

TEST(StemClassification, ThePartsExamples) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  const std::string unknown = "No instrument recognised in the name";
  const std::string excluded = "Mixdown or master: left out";
  const std::string fxReturn = "Effect return (reverb, delay, send)";
  const auto alias = [](const std::string& a) { return "Name contains “" + a + "”"; };
  const std::string pair = " · left/right pair";
  struct Case {
    Names names;
    std::vector<Expected> expected;
  };
  const Case cases[] = {
      // Tokens "kick" and "drum" tie at 0.9 and four characters: dictionary order.
      {{"Kick Drum.wav"}, {{"Kick Drum", "kick", 0.9f, alias("kick"), false, {}, {}, "floor-low"}}},
      {{"Drums + Bass.wav"}, {{"Drums + Bass", "", 0.9f, excluded, true}}},
      {{"Remastered Vox.wav"}, {{"Remastered Vox", "", 0.9f, excluded, true}}},
      // An effect return before the alias "vox".
      {{"Vox Reverb.wav"}, {{"Vox Reverb", "ambience", 0.85f, fxReturn, false, {}, {}, "ambience-dome"}}},
      {{"VoxReverb.wav"}, {{"VoxReverb", "vox", 0.6f, alias("vox"), false, {}, {}, "center-core"}}},
      {{"Para Comp Drums.wav"}, {{"Para Comp Drums", "ambience", 0.85f, fxReturn, false, {}, {}, "ambience-dome"}}},
      {{"Comp Drums.wav"}, {{"Comp Drums", "drums", 0.9f, alias("drums"), false, {}, {}, "floor-low"}}},
      {{"Take 3.wav", "Audio 01.wav", "V12.wav"},
       {{"Take 3", "", 0, unknown}, {"Audio 01", "", 0, unknown}, {"V12", "", 0, unknown}}},
      // The common prefix "Kick" holds no separator: nothing is cut.
      {{"Kick1.wav", "Kick2.wav"},
       {{"Kick1", "kick", 0.6f, alias("kick"), false, {}, {}, "floor-low"},
        {"Kick2", "kick", 0.6f, alias("kick"), false, {}, {}, "floor-low"}}},
      {{"Piano L.wav", "Piano R.wav", "Kick.wav"},
       {{"Piano L", "keys", 0.9f, alias("piano") + pair, false, "L", "piano"},
        {"Piano R", "keys", 0.9f, alias("piano") + pair, false, "R", "piano"},
        {"Kick", "kick", 0.9f, alias("kick"), false, {}, {}, "floor-low"}}},
      // Only the two: the prefix "Piano " goes and leaves no base.
      {{"Piano L.wav", "Piano R.wav"}, {{"L", "", 0, unknown}, {"R", "", 0, unknown}}},
      {{"Piano L.wav", "Kick.wav"},
       {{"Piano L", "keys", 0.9f, alias("piano"), false, "L", "piano"},
        {"Kick", "kick", 0.9f, alias("kick"), false, {}, {}, "floor-low"}}},
      {{"Song_Kick_v2.wav", "Song_Snare_v2.wav"},
       {{"Kick", "kick", 0.9f, alias("kick"), false, {}, {}, "floor-low"},
        {"Snare", "snare", 0.9f, alias("snare")}}},
      // Excluded records take part in left/right groups; same side and base is a group too.
      {{"Mixdown Left.wav", "Mixdown Right.wav", "Pad L.wav", "Pad L.aif"},
       {{"Mixdown Left", "", 0.9f, excluded + pair, true, "L", "mixdown"},
        {"Mixdown Right", "", 0.9f, excluded + pair, true, "R", "mixdown"},
        {"Pad L", "pad", 0.9f, alias("pad") + pair, false, "L", "pad", "ambience-dome"},
        {"Pad L", "pad", 0.9f, alias("pad") + pair, false, "L", "pad", "ambience-dome"}}},
      // A short alias inside a longer word loses to a whole token.
      {{"subtle pad.wav"}, {{"subtle pad", "pad", 0.9f, alias("pad"), false, {}, {}, "ambience-dome"}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.empty() ? "(none)" : c.names[0]);
    const std::vector<TLVStemClass> stems = classifyFolder(c.names, defaultDictionary());
    ASSERT_EQ(stems.size(), c.expected.size());
    for (size_t i = 0; i < stems.size(); ++i) {
      SCOPED_TRACE(c.names[i]);
      const TLVStemClass& s = stems[i];
      const Expected& e = c.expected[i];
      EXPECT_EQ(s.name, c.names[i]);
      EXPECT_EQ(s.descriptor, e.descriptor);
      EXPECT_EQ(s.role, e.role);
      EXPECT_FLOAT_EQ(s.confidence, e.confidence);
      EXPECT_EQ(s.reason, e.reason);
      EXPECT_EQ(s.excluded, e.excluded);
      EXPECT_EQ(s.lrSide, e.side);
      EXPECT_EQ(s.lrBase, e.base);
      EXPECT_EQ(s.zone, e.zone);
      EXPECT_EQ(s.placement, "object");
      EXPECT_EQ(s.foldHint, "auto");
      EXPECT_FALSE(s.url.has_value());
      EXPECT_FALSE(s.features.has_value());
    }
  }
}

TEST(StemClassification, ALearnedLongerAliasWinsTheTie) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  TLVDictionary dictionary = defaultDictionary();
  dictionary.instruments[0].aliases.push_back("big kick");
  const TLVStemClass stem = classify("Big Kick.wav", "Big Kick", dictionary.instruments);
  EXPECT_EQ(stem.role, "kick");
  EXPECT_FLOAT_EQ(stem.confidence, 0.9f);
  EXPECT_EQ(stem.reason, "Name contains “big kick”");

  // The instrument's motion reaches the stem.
  const TLVStemClass riser = classify("Riser.wav", "Riser", dictionary.instruments);
  EXPECT_EQ(riser.role, "fx");
  EXPECT_EQ(riser.motion, "conical");
  EXPECT_EQ(riser.zone, "dome-high");
}

TEST(StemClassification, TheSteps) {
  // Extensions go from the last full stop; fewer than two names are not trimmed.
  EXPECT_EQ(distinctiveNames({"kick.01"}), Names{"kick"});
  EXPECT_EQ(distinctiveNames({"_Kick_.wav"}), Names{"_Kick_"});
  EXPECT_EQ(distinctiveNames({}), Names{});
  // Prefix back to its last separator, suffix forward to its first, by code point.
  EXPECT_EQ(distinctiveNames({"Sång-Bas ä.wav", "Sång-Bæs ä.wav"}), (Names{"Bas", "Bæs"}));
  EXPECT_EQ(distinctiveNames({"Kick.wav", "Kick.wav"}), (Names{"Kick", "Kick"}));  // no separator to cut at

  EXPECT_EQ(tokenize("Lead_Vox-02 take5 V3 v projekt1 EDIT \tGtr\t"), (Names{"Lead", "Vox", "v", "Gtr"}));
  const struct {
    const char* token;
    bool meaningful;
  } tokens[] = {{"", false},      {"42", false},   {"٣٤", false},  // Arabic-Indic digits are numeric too
                {"4a", true},     {"Take2", false}, {"PROJEKTX", false}, {"v12", false}, {"v", true},
                {"v1a", true},    {"Wet", false},   {"dryer", true},    {"Ⅻ", false}};  // a Roman numeral is numeric
  for (const auto& t : tokens) EXPECT_EQ(isMeaningfulToken(t.token), t.meaningful) << t.token;

  EXPECT_TRUE(isExcludedName("Song REF TRACK"));
  EXPECT_TRUE(isExcludedName("Bass + Keys"));
  EXPECT_FALSE(isExcludedName("Bass+Keys"));
  EXPECT_TRUE(isFxReturn({"Vocal", "DEL"}));
  EXPECT_FALSE(isFxReturn({"VoxReverb"}));
  EXPECT_FALSE(isFxReturn({"Para"}));
  EXPECT_EQ(lrSide("LEFT"), "L");
  EXPECT_EQ(lrSide("r"), "R");
  EXPECT_EQ(lrSide("Lt"), std::nullopt);

  // The token "hat" and the whole descriptor both score 0.9: the longer alias wins.
  const auto match = bestAliasMatch("open hat", defaultDictionary().instruments);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->alias, "open hat");
  EXPECT_FLOAT_EQ(match->score, 0.9f);
  EXPECT_FALSE(bestAliasMatch("xyz", defaultDictionary().instruments));
}

TEST(StemClassification, GermanReasons) {
  testenv::BundleLanguage german(QStringLiteral("de"));
  const std::vector<TLVStemClass> stems =
      classifyFolder({"Piano L.wav", "Piano R.wav", "Mix Master.wav", "Vox Hall.wav", "Zz.wav"}, defaultDictionary());
  EXPECT_EQ(stems[0].reason, "Name enthält „piano“ · Links/Rechts-Paar");
  EXPECT_EQ(stems[2].reason, "Mixdown oder Master: ausgelassen");
  EXPECT_EQ(stems[3].reason, "Effekt-Return (Hall, Delay, Send)");
  EXPECT_EQ(stems[4].reason, "Kein Instrument im Namen erkannt");
}

}  // namespace

}  // namespace stem_classification_test
