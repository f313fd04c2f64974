/*
 * Checks two parsers of hex colour texts and the colour of a meter level, with tables of inputs
 * and the exact colours they must give. The two parsers answer bad text differently: colorFromHex
 * with magenta, nsColorFromHex with black. They also treat eight digits differently, so a text
 * that suits one can give another colour in the other. The tests share no state and can run in any
 * order.
 */
#include "app/color_hex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace color_hex_test {
namespace {

// Alpha comes first here, so the input "#FF000080", whose last pair is alpha, is expected as
// "#80ff0000".
std::string rgba(const QColor& c) {
  return QColor(c).name(QColor::HexArgb).toStdString();  // "#AARRGGBB"
}

}  // namespace

// Spaces and tabs around the text are dropped, but a trailing newline makes it invalid. Short
// texts are read as one number, so "#FFF" is 0x000FFF and not white, and of ten digits the low six
// count. A sign counts towards the eight characters that bring in alpha: "+FF00FF0" is 0x0FF00FF0,
// hence red 0F, green F0, blue 0F, alpha F0.
TEST(ColorFromHex, ReadsStrictColourTextsAndGivesMagentaForTheRest) {
  const struct {
    const char* text;
    const char* argb;
  } cases[] = {
      {"#FF000080", "#80ff0000"}, {"FF0000", "#ffff0000"},    {"  #00FF00\t", "#ff00ff00"},
      {"#00FF00\n", "#ffff00ff"}, {"#00ff00", "#ff00ff00"},   {"", "#ffff00ff"},
      {"#", "#ffff00ff"},         {"##FF0000", "#ffff00ff"},  {"#GG0000", "#ffff00ff"},
      {"#11111111111111111", "#ffff00ff"},                    {"#FFF", "#ff000fff"},
      {"#AABBCCDDEE", "#ffccddee"}, {"+FF0000", "#ffff0000"}, {"-0", "#ff000000"},
      {"-1", "#ffff00ff"},        {"+", "#ffff00ff"},         {"#+FF00FF0", "#f00ff00f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rgba(colorFromHex(QString::fromUtf8(c.text))), c.argb);
  }
}

// Eight digits carry no alpha here: "#FF000080" keeps its low 24 bits and becomes 000080. One "#"
// is skipped, so a second one ends the scan before any digit.
TEST(NsColorFromHex, ScansTheLongestHexPrefixAndGivesBlackForNone) {
  const struct {
    const char* text;
    const char* rgb;
  } cases[] = {
      {"#7D5CFF", "#7d5cff"}, {"7D5CFF", "#7d5cff"}, {"XYZ", "#000000"},   {"", "#000000"},
      {"#FF0000zz", "#ff0000"}, {"  0x00FF00", "#00ff00"}, {"##FF0000", "#000000"}, {"#FFAABBCCDD", "#bbccdd"},
      {"#FF000080", "#000080"}, {"FFF", "#000fff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QColor colour = nsColorFromHex(QString::fromUtf8(c.text));
    // This form of name() leaves alpha out, so opacity needs the check of its own below.
    EXPECT_EQ(colour.name().toStdString(), c.rgb);
    EXPECT_EQ(colour.alphaF(), 1.0f);
  }
}

// Red rises to 1 over the lower half (level 0.25 gives 0.5), then green falls from 0.85 to 0 over
// the upper half. Levels outside 0 to 1 take the nearer end, and NaN looks like full level.
TEST(LevelColor, GreenThroughYellowToRed) {
  const struct {
    float level;
    double r, g, b;
  } cases[] = {
      {0.0f, 0, 0.85, 0.15}, {0.25f, 0.5, 0.85, 0.15}, {0.5f, 1, 0.85, 0.1}, {1.0f, 1, 0, 0.1},
      {1.5f, 1, 0, 0.1},     {-1.0f, 0, 0.85, 0.15},   {std::nanf(""), 1, 0, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    const QColor colour = levelColor(c.level);
    // A QColor keeps 16 bits a channel.
    EXPECT_NEAR(colour.redF(), c.r, 1e-4);
    EXPECT_NEAR(colour.greenF(), c.g, 1e-4);
    EXPECT_NEAR(colour.blueF(), c.b, 1e-4);
    EXPECT_EQ(colour.alphaF(), 1.0f);
  }
}

}  // namespace color_hex_test
