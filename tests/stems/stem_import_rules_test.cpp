// What the stem windows derive from a row: the summary line and its marker,
// the brightness classes and texts, the bars, the dot colours, the format line
// with its 48 kHz warning and the size text, as tables of the boundary cases.
#include "stems/stem_import_rules.h"

#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stem_import_rules_test {

namespace {

// Takes only the three values the marker cases vary; the other fields get fixed readings, so the
// 0.35f width is what later prints as "width 35%".
TLVStemFeatures features(float activity, float onsets, float relLoud) {
  TLVStemFeatures f;
  f.activity = activity;
  f.onsetRate = onsets;
  f.relLoud = relLoud;
  f.centroidHz = 1500;
  f.width = 0.35f;
  f.crestDB = 14.9f;
  return f;
}

}  // namespace

TEST(StemImportRules, MetricsLineAndItsMarker) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  struct Case {
    float activity, onsets, relLoud;
    bool marker;
  };
  // Starting from 0.3, 2.0 and 0.5, which earns the marker, each refused row moves one value to a
  // limit or past it. Activity 0.02 and 0.55, onsets 1.2 and loudness 0.7 all fail, so the limits
  // themselves are outside. The last row sits just inside three of them.
  const Case cases[] = {
      {0.3f, 2.0f, 0.5f, true},   {0.02f, 2.0f, 0.5f, false}, {0.55f, 2.0f, 0.5f, false},
      {0.3f, 1.2f, 0.5f, false},  {0.3f, 2.0f, 0.7f, false},  {0.3f, 2.0f, 0.8f, false},
      {0.021f, 1.21f, 0.69f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.activity << " " << c.onsets << " " << c.relLoud);
    const TLVStemFeatures f = features(c.activity, c.onsets, c.relLoud);
    EXPECT_EQ(hasMetricsMarker(f), c.marker);
    EXPECT_EQ(metricsLine(f).endsWith(QStringLiteral(" · ◆")), c.marker);
  }
  // The eight arguments in their order: percentages truncated, the class and
  // the hertz text, onsets with one decimal, the crest as a whole number.
  TLVStemFeatures f = features(0.256f, 2.04f, 0.5f);
  // Both values tell truncation from other roundings: 812.7 gives 812, not 813, and -3.9 gives -3,
  // where rounding down would give -4.
  f.centroidHz = 812.7f;
  f.crestDB = -3.9f;
  EXPECT_EQ(metricsLine(f), "act 25% · loud 50% · mid 812 · 2.0 on/s · width 35% · crest -3 dB · ◆");
}

TEST(StemImportRules, BrightnessClassesAndTexts) {
  struct Case {
    float hz;
    const char* key;
    const char* hertz;
    const char* info;
  };
  // The class changes at 800 and 3000 Hz, and each limit belongs to the brighter class. The text
  // changes on its own at 1000 Hz, inside the mid class. Below that, hertz are truncated: 799.9
  // shows as 799, so a dark stem never reads 800.
  const Case cases[] = {
      {0, "stem.dark", "0", "0 Hz"},          {799.9f, "stem.dark", "799", "799 Hz"},
      {800, "stem.mid", "800", "800 Hz"},     {999, "stem.mid", "999", "999 Hz"},
      {1000, "stem.mid", "1.0k", "1.0 kHz"},  {2500, "stem.mid", "2.5k", "2.5 kHz"},
      {3000, "stem.bright", "3.0k", "3.0 kHz"}, {12345, "stem.bright", "12.3k", "12.3 kHz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    EXPECT_EQ(stemBrightnessKey(c.hz), QLatin1String(c.key));
    EXPECT_EQ(stemHertzText(c.hz), QLatin1String(c.hertz));
    EXPECT_EQ(stemInfoBrightnessText(c.hz), QLatin1String(c.info));
  }
  // Single precision as stored: 0.29 is 29 %, not 28 %.
  EXPECT_EQ(stemPercentText(0.29f), "29%");
  EXPECT_EQ(stemPercentText(0.256f), "25%");
  // -0.4 % truncates to zero and must print without a minus sign.
  EXPECT_EQ(stemPercentText(-0.004f), "0%");
}

TEST(StemImportRules, BarsFromTheFeatures) {
  struct Case {
    TLVStemFeatures f;
    std::array<double, 6> bars;
  };
  // 200 Hz fills a third because the scale is logarithmic: from 20 Hz to 20 kHz, log10(200 / 20) /
  // log10(1000) = 1/3. The crest of 30 dB is held at 1, which 24 dB already reaches. Fields left
  // unset must give empty bars.
  TLVStemFeatures centroid200;
  centroid200.centroidHz = 200;
  centroid200.crestDB = 30;
  TLVStemFeatures full;
  full.activity = 1.5f;
  full.relLoud = 1;
  full.centroidHz = 20000;
  full.onsetRate = 5;
  full.width = 1;
  full.crestDB = 24;
  // Values under their scale stop at 0, 10 Hz included, whose logarithm would be negative. 2.5
  // onsets per second is half of the 5 that fill the bar.
  TLVStemFeatures negative;
  negative.activity = -0.2f;
  negative.centroidHz = 10;
  negative.crestDB = -6;
  negative.onsetRate = 2.5f;
  const Case cases[] = {
      {centroid200, {0, 0, 1.0 / 3, 0, 0, 1}},
      {full, {1, 1, 1, 1, 1, 1}},
      {negative, {0, 0, 0, 0.5, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::array<double, 6> bars = stemBarFractions(c.f);
    for (size_t i = 0; i < bars.size(); ++i) EXPECT_NEAR(bars[i], c.bars[i], 1e-9) << "bar " << i + 1;
  }
  EXPECT_NEAR(stemBarHeight(34, 1.0 / 3), 34.0 / 3, 1e-9);
  EXPECT_EQ(stemBarHeight(34, 0), 1.0);  // never below one point
  // A fraction above 1 is held at the full height, so a bar cannot outgrow its row.
  EXPECT_EQ(stemBarHeight(34, 2), 34.0);
}

TEST(StemImportRules, DotColoursAndLearning) {
  struct Case {
    bool excluded;
    const char* role;
    float confidence;
    StemDotColour colour;
    bool learn;
  };
  // Exclusion and a missing role win over confidence: both give gray even at 1.0. Otherwise 0.85
  // is the first green and 0.5 the first yellow. Learning is offered just for the yellow and
  // orange rows.
  const Case cases[] = {
      {true, "bass", 1.0f, StemDotColour::gray, false},  {false, "", 1.0f, StemDotColour::gray, false},
      {false, "bass", 0.85f, StemDotColour::green, false}, {false, "bass", 0.849f, StemDotColour::yellow, true},
      {false, "bass", 0.5f, StemDotColour::yellow, true}, {false, "bass", 0.49f, StemDotColour::orange, true},
      {true, "bass", 0.2f, StemDotColour::gray, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.excluded << " '" << c.role << "' " << c.confidence);
    TLVStemClass row;
    row.excluded = c.excluded;
    row.role = c.role;
    row.confidence = c.confidence;
    EXPECT_EQ(confidenceColor(row), c.colour);
    EXPECT_EQ(offersLearning(row), c.learn);
  }
}

TEST(StemImportRules, FormatLineRateWarningAndSizes) {
  struct Case {
    float rate;
    int bits, channels;
    float seconds;
    const char* line;
    bool warning;
  };
  // A rate of zero or below prints a dash and gives no warning, and half a hertz off 48000 is
  // tolerated. Zero channels read as Mono, six as Stereo.
  const Case cases[] = {
      {44100, 24, 2, 12.34f, "44.1 kHz · 24 bit · Stereo · 12.3 s", true},
      {48000, 16, 1, 3, "48 kHz · 16 bit · Mono · 3.0 s", false},
      {48000.5f, 32, 0, 0.05f, "48.0005 kHz · 32 bit · Mono · 0.1 s", false},
      {0, 0, 6, 1, "— · 0 bit · Stereo · 1.0 s", false},
      {-1, 24, 2, 1, "— · 24 bit · Stereo · 1.0 s", false},
      {96000, 24, 2, 1, "96 kHz · 24 bit · Stereo · 1.0 s", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    TLVStemFeatures f;
    f.sampleRate = c.rate;
    f.bitDepth = c.bits;
    f.channels = c.channels;
    f.durationSec = c.seconds;
    // The expected lines hold a middle dot and a dash outside ASCII, so they must be decoded as
    // UTF-8.
    EXPECT_EQ(stemFormatLine(f, QStringLiteral("Mono"), QStringLiteral("Stereo")), QString::fromUtf8(c.line));
    EXPECT_EQ(isOffProjectRate(c.rate), c.warning);
  }
  EXPECT_EQ(stemGigabytesText(0), "0.0 GB");
  // 1.25 is exact in binary, a true tie, so it goes to the even digit 2; gigabytes here are powers
  // of ten.
  EXPECT_EQ(stemGigabytesText(1'250'000'000), "1.2 GB") << "printf's half to even";
  EXPECT_EQ(stemGigabytesText(1'260'000'000), "1.3 GB");
}

TEST(StemImportRules, ExtensionsAndChoices) {
  for (const char* accepted : {"Kick.wav", "Kick.WAV", "a/b.aif", "x.AIFF", "y.flac", "z.caf", ".hidden.wav"})
    EXPECT_TRUE(isStemFileExtension(QString::fromLatin1(accepted))) << accepted;
  // A bare "wav" has no extension, and in "a.wav.bak" only the last suffix counts.
  for (const char* refused : {"Kick.mp3", "Kick", "notes.txt", "wav", "a.wav.bak"})
    EXPECT_FALSE(isStemFileExtension(QString::fromLatin1(refused))) << refused;
  EXPECT_FALSE(needsWavCopy(QStringLiteral("Kick.wav")));
  EXPECT_TRUE(needsWavCopy(QStringLiteral("Kick.Flac")));
  ASSERT_EQ(stemRoleOptions().size(), 18u);
  EXPECT_EQ(stemRoleOptions().front(), "");
  EXPECT_EQ(stemRoleOptions().back(), "other");
  ASSERT_EQ(stemZoneOptions().size(), 9u);
  // Checking an entry by index pins the order of the choices, not just their number.
  EXPECT_EQ(stemZoneOptions()[6], "floor-low");
}

}  // namespace stem_import_rules_test
