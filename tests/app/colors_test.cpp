/*
 * Checks how objects and lanes get their colours, how readable text is chosen on a background, and
 * how the grid of hue variants is computed. The palette tests write to the shared preferences and
 * to the global trackColors, so they save the old palette first and put it back at the end. The
 * contrast and hue tests work on plain values, the latter against numbers computed by Python's
 * colorsys.
 */
#include "app/colors.h"

#include "core/player_state.h"
#include "core/prefs.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sstream>

namespace colors_test {

// Numbers count from 1 and wrap in both directions over six entries: 7 and -5 both land on the
// first, 0 on the sixth. That sixth entry is not hex and therefore reads as black.
TEST(Colors, ObjectColoursWrapAroundThePaletteUnlessTheTrackHasItsOwn) {
  TALVENPrefs& prefs = TALVENPrefs::shared();
  const QStringList saved = prefs.objectPalette();
  prefs.setObjectPalette({"#010101", "7D5CFF", "#030303", "#040404", "#050505", "GHIJKL"});
  const struct {
    int number;
    const char* rgb;
  } cases[] = {{1, "#010101"}, {2, "#7d5cff"}, {6, "#000000"}, {7, "#010101"}, {0, "#000000"}, {-5, "#010101"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(objectPaletteColor(c.number).name(), c.rgb);
    EXPECT_EQ(objectColor("t1", c.number).name(), c.rgb);
  }
  // A track's own colour wins over its number, while an empty one counts as not set: "t2" with
  // number 2 still gets the second palette entry.
  trackColors["t1"] = "#FF0000";
  trackColors["t2"] = "";
  EXPECT_EQ(objectColor("t1", 2).name(), "#ff0000");
  EXPECT_EQ(objectColor("t2", 2).name(), "#7d5cff");
  // The map is global, so entries left here would override the palette for later lookups of the
  // same tracks.
  trackColors.clear();
  EXPECT_EQ(objectPaletteColors().size(), 6);
  prefs.setObjectPalette(saved);
}

// "x", "y" and "z" take the first three entries in that order; "vol" and "pan" both show the
// fourth.
TEST(Colors, LanesTakeTheirPaletteEntryAndOthersTheLast) {
  TALVENPrefs& prefs = TALVENPrefs::shared();
  const QStringList saved = prefs.lanePalette();
  prefs.setLanePalette({"#0000A1", "#0000A2", "#0000A3", "#0000A4"});
  const struct {
    const char* lane;
    const char* rgb;
  } cases[] = {{"x", "#0000a1"}, {"y", "#0000a2"}, {"z", "#0000a3"}, {"vol", "#0000a4"}, {"pan", "#0000a4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lane);
    EXPECT_EQ(laneColor(c.lane).name(), c.rgb);
  }
  prefs.setLanePalette(saved);
}

TEST(Colors, TextOnABackgroundIsTheBlackOrWhiteOfHigherContrast) {
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  // A colour holds 16 bits per component, so no grey sits exactly on the
  // threshold: black and white read alike (4.58:1) on the grey of WCAG
  // luminance 0.179, between 30166 and 30167 of 65535.
  const auto grey = [](quint16 v) { return QColor::fromRgba64(v, v, v); };
  const struct {
    const char* name;
    QColor background;
    QColor text;
  } cases[] = {
      {"yellow", QColor(255, 255, 0), black},
      {"blue", QColor(0, 0, 255), white},
      {"pink, white only 3.98:1", QColor(0xdc, 0x45, 0x8b), black},
      {"violet, black only 3.8:1", QColor(0x6d, 0x4f, 0xdd), white},
      {"just below equal contrast", grey(30166), white},
      {"just above equal contrast", grey(30167), black},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(contrastTextColor(c.background), c.text);
    // Where black and white read alike the ratio is 4.58, and the better of the two only gains
    // away from that point, so 4.5 must hold for any opaque background.
    EXPECT_GE(contrastRatio(contrastTextColor(c.background), c.background), 4.5);
  }
  // The ratio's ends and the grey that just misses 4.5 on white.
  EXPECT_DOUBLE_EQ(contrastRatio(black, white), 21.0);
  EXPECT_DOUBLE_EQ(contrastRatio(white, white), 1.0);
  EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), white), 4.48, 0.005);
  // A translucent colour shows between itself and what lies below.
  EXPECT_EQ(compositeOver(QColor(255, 255, 255, 0), QColor(10, 20, 30)), QColor(10, 20, 30));
  EXPECT_EQ(compositeOver(QColor(200, 100, 0), QColor(10, 20, 30)), QColor(200, 100, 0));
  // Half of 255 is 127.5, so either neighbour is accepted.
  EXPECT_NEAR(compositeOver(QColor::fromRgbF(1, 1, 1, 0.5f), QColor(0, 0, 0)).red(), 128, 1);
}

// Columns are 24 hue steps of 15 degrees, and the four rows are fixed pairs of saturation and
// value. Python prints the expected channels as plain integers, five numbers to a line.
TEST(Colors, HueVariantsMatchAStandardHsvConversion) {
  std::string expected;
  ASSERT_EQ(testenv::runPython(R"(
import colorsys
rows = [(0.55, 0.96), (0.75, 0.86), (0.85, 0.66), (0.85, 0.46)]
for r, (s, v) in enumerate(rows):
    for c in range(24):
        print(c, r, *(round(x * 255) for x in colorsys.hsv_to_rgb(c / 24, s, v)))
)", &expected), 0);
  std::istringstream lines(expected);
  int column = 0, row = 0, red = 0, green = 0, blue = 0, seen = 0;
  while (lines >> column >> row >> red >> green >> blue) {
    SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
    const QString text = hueVariantHex(column, row);
    ASSERT_EQ(text.size(), 7);
    EXPECT_EQ(text, text.toUpper());
    const QColor c(text);
    // One step of difference is allowed because the two sides may round a channel differently.
    EXPECT_LE(std::abs(c.red() - red), 1);
    EXPECT_LE(std::abs(c.green() - green), 1);
    EXPECT_LE(std::abs(c.blue() - blue), 1);
    ++seen;
  }
  // 24 columns times 4 rows. Without this count, empty or broken Python output would end the loop
  // early and the test would still pass.
  EXPECT_EQ(seen, 96);
  // Worked by hand: hue 0 gives red 0.96 * 255 = 244.8, so F5, and green and blue 0.96 * (1 -
  // 0.55) * 255 = 110.16, so 6E.
  EXPECT_EQ(hueVariantHex(0, 0), "#F56E6E");
}

}  // namespace colors_test
