// The texts the value fields read and show: C-locale numbers that must be
// consumed whole and fit a float, and minutes:seconds:frames at a frame rate.
#include "app/value_text.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace value_text_test {
namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
}  // namespace

TEST(ValueText, TypedNumbersReadInTheCLocaleOnlyWhenTheWholeTextIsAStorableNumber) {
  const struct {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"1.5", 1.5},      {"+1", 1.0},           {"-3.14159", -3.14159}, {"1e3", 1000.0},   {"0x1p-1", 0.5},
      {".5", 0.5},        {"3.4e38", 3.4e38},     {"-1e-50", -1e-50},     {" 2", std::nullopt}, {"2 ", std::nullopt},
      // Values no field may store: not finite, or beyond the float range.
      {"inf", std::nullopt}, {"INF", std::nullopt}, {"-Infinity", std::nullopt}, {"1e39", std::nullopt},
      {"-1e39", std::nullopt}, {"0x1p200", std::nullopt}, {"1e400", std::nullopt},
      {"\t1", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"nan", std::nullopt}, {"NaN(1)", std::nullopt},
      {"1,5", std::nullopt},  // the number fields turn "," into "." before reading
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> asDouble = readTypedDouble(QString::fromUtf8(c.text));
    const std::optional<float> asFloat = readTypedFloat(QString::fromUtf8(c.text));
    // Both readers must agree on acceptance before either optional is dereferenced below. A
    // mismatch ends the whole test, so later rows do not run.
    ASSERT_EQ(asDouble.has_value(), c.expected.has_value());
    ASSERT_EQ(asFloat.has_value(), c.expected.has_value());
    if (!c.expected) continue;
    EXPECT_EQ(*asDouble, *c.expected);
    // The float has to equal the double narrowed, so -1e-50 is accepted and reads as a zero, while
    // 1e39 lies above the largest float, about 3.4028e38, and is refused.
    EXPECT_EQ(*asFloat, static_cast<float>(*c.expected));
  }
  // A QString carries its length, so a zero character counts as text. A reader that stopped at it
  // would take the second string for a plain "1".
  EXPECT_FALSE(readTypedDouble(QString(QChar(0)) + QStringLiteral("1")));
  EXPECT_FALSE(readTypedDouble(QStringLiteral("1") + QChar(0)));
}

// Fields that show their numbers in the user's locale read them back, and
// refuse the same values.
TEST(ValueText, LocaleFieldsReadTheirOwnTextAndRefuseWhatTheCLocaleRefuses) {
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale swedish(QLocale::Swedish, QLocale::Sweden);  // writes U+2212 as its minus sign
  const struct {
    // Refers to one of the two locales above, which outlive the table.
    const QLocale& locale;
    QString text;
    std::optional<double> expected;
  } cases[] = {
      {german, QStringLiteral("1,5"), 1.5},           {german, QStringLiteral(" 1.5 "), 1.5},
      {german, german.toString(-2.25), -2.25},        {swedish, swedish.toString(-2.25), -2.25},
      {german, QStringLiteral("1.000,5"), std::nullopt}, {german, QStringLiteral("inf"), std::nullopt},
      {german, QStringLiteral("1e39"), std::nullopt}, {german, QStringLiteral("nan"), std::nullopt},
      {german, QString(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Two empty optionals compare equal, so this one check covers refusals as well as values.
    // Unlike the C-locale reader, this one accepts surrounding spaces, and it reads the German
    // "1.5" as 1.5 although the dot is that locale's group separator.
    EXPECT_EQ(readTypedDouble(c.text, c.locale), c.expected);
    EXPECT_EQ(readTypedFloat(c.text, c.locale).has_value(), c.expected.has_value());
  }
}

// Fractions are cut, not rounded: 83.5 s at 25 is 1 min 23 s and 12.5 frames, shown as 12. Minutes
// run past 59 without an hours piece, so 7200 s is 120:00:00. A rate of 0 gives frame 00, and
// values that are not finite or are far too large give all zeros.
TEST(ValueText, TimeTextCutsMinutesSecondsAndFrames) {
  const struct {
    double seconds, fps;
    const char* expected;
  } cases[] = {
      {83.5, 25, "01:23:12"}, {59.999, 30, "00:59:29"}, {7200, 25, "120:00:00"}, {605.5, 0, "10:05:00"},
      {0, 25, "00:00:00"},    {kInf, 25, "00:00:00"},    {kNan, 25, "00:00:00"},    {-kInf, 25, "00:00:00"},
      {1.5, kInf, "00:00:00"}, {1e300, 25, "00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(timeText(c.seconds, c.fps).toStdString(), c.expected) << c.seconds << " s at " << c.fps;
  }
}

// "01:23:12" at 25 is 60 + 23 + 12/25 = 83.48. Rates below 1 count as 1, so "0:1:12" at 0.5 is 1 +
// 12 = 13. Empty pieces are dropped ("1::30" is 1:30), an unreadable piece counts as 0, and a
// fourth piece is ignored: "1:2:3:4" at 1 is 60 + 2 + 3 = 65.
TEST(ValueText, TypedTimesNeedTwoPiecesAndDivideFramesByTheRate) {
  const struct {
    const char* text;
    double fps;
    std::optional<double> expected;
  } cases[] = {
      {"01:23:12", 25, 83.48}, {"2:30", 25, 150.0},   {"1.5:0", 25, 90.0},  {"90", 25, std::nullopt},
      {"00:10:05", 0, 15.0},   {"1::30", 25, 90.0},   {"x:30", 25, 30.0},   {"", 25, std::nullopt},
      {"1:2:3:4", 1, 65.0},    {"0:1:12", 0.5, 13.0}, {"-1:0", 25, -60.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> time = readTypedTime(QString::fromUtf8(c.text), c.fps);
    ASSERT_EQ(time.has_value(), c.expected.has_value());
    if (c.expected) {
      EXPECT_DOUBLE_EQ(*time, *c.expected);
    }
  }
}

}  // namespace value_text_test
