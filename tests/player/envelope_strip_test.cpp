// The envelope strip drawn into an image: what each band shows for chosen
// columns (balance lanes, the energy at the bottom, the playhead), the help
// text, and where a tap lands.
#include "app/lang.h"
#include "app/theme.h"
#include "app/theme_manager.h"
#include "player/envelope_strip.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace envelope_strip_test {

namespace {

// 200 × 176: bands of 44, so a small balance moves the lane by whole pixels.
constexpr int kW = 200, kH = 176;
constexpr double kB = kH * 0.25;

// Sums the differences of the three channels, from 0 for equal colours to 765 for black against
// white, and ignores alpha; the tolerances in the tests are in these units.
double distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}
QColor role(const char* name) { return themeColor(QString::fromLatin1(name)); }
QColor over(const QColor& below, QColor above, double opacity) {
  return QColor::fromRgbF(static_cast<float>(below.redF() * (1 - opacity) + above.redF() * opacity),
                          static_cast<float>(below.greenF() * (1 - opacity) + above.greenF() * opacity),
                          static_cast<float>(below.blueF() * (1 - opacity) + above.blueF() * opacity));
}

// Columns of equal values: each lane's pair and the energy.
TLVEnvelope columns(int n, float first, float second, float energy) {
  TLVEnvelope env{n, {}};
  // A column is seven floats, the three pairs and then the energy, so n = 2 gives 14 values; the
  // order must match what the strip reads.
  for (int i = 0; i < n; ++i) env.v.insert(env.v.end(), {first, second, first, second, first, second, energy});
  return env;
}

QImage drawn(const TLVEnvelope& env, TALVENEnvelopeStrip::Playhead playhead = {}) {
  TALVENEnvelopeStrip strip(env, true, {}, [playhead] { return playhead; });
  strip.resize(kW, kH);
  return strip.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The row of column x between rows from and to whose colour is nearest the colour.
int nearestRow(const QImage& image, int x, int from, int to, const QColor& colour) {
  int best = from;
  for (int y = from; y < to; ++y)
    if (distance(image.pixelColor(x, y), colour) < distance(image.pixelColor(x, best), colour)) best = y;
  return best;
}

}  // namespace

TEST(EnvelopeStrip, WithoutColumnsOnlyTheBackgroundAndTheLabelsShow) {
  const QImage image = drawn({}, {5, 10});  // a playhead would stand at the middle
  const QColor surface = role("surface");
  // The scan leaves out the left 40 columns, where the labels are, and a rim of 8 pixels. A time
  // of 5 in a length of 10 would put the playhead at column 100, well inside.
  bool onlySurface = true;
  for (int y = 8; y < kH - 8; ++y)
    for (int x = 40; x < kW - 8; ++x) onlySurface = onlySurface && distance(image.pixelColor(x, y), surface) <= 3;
  EXPECT_TRUE(onlySurface);
  // The labels: each band's name at its left, drawn in the dim text colour.
  const QColor dim = role("textDim");
  for (int band = 0; band < 4; ++band) {
    SCOPED_TRACE(band);
    const int middle = static_cast<int>(kB * (band + 0.5));
    // Starting from the surface colour means a band without text ends at distance 0 and fails the
    // first check. The second asks only for a lean towards the dim colour, since thin smoothed
    // letters may not reach it.
    QColor strongest = surface;
    for (int y = middle - 5; y <= middle + 5; ++y)
      for (int x = 3; x < 30; ++x)
        if (distance(image.pixelColor(x, y), surface) > distance(strongest, surface)) strongest = image.pixelColor(x, y);
    EXPECT_GT(distance(strongest, surface), 30);
    EXPECT_LT(distance(strongest, dim), distance(surface, dim));
  }
}

TEST(EnvelopeStrip, EachLaneLeansByItsPairsBalanceWeightedByTheEnergy) {
  struct Case {
    const char* name;
    float first, second, energy;
    double offset;  // down from the lane's centre, pixels
  };
  const double reach = kB * 0.5 - 1;
  // A lane leans down for the first of its pair and up for the second, by at most 44 / 2 - 1 = 21
  // pixels. With 0.25 against 0.75 the balance is -0.5, so at full energy the line stands 10.5
  // pixels up. At energy 0 the weight is still 0.15, so a full lean gives 3.15 pixels down.
  const Case cases[] = {
      {"a pair summing to 0.001 sits on the centre line", 0, 0.001f, 1, 0},
      {"silence sits on the centre line", 0, 0, 0, 0},
      {"just above 0.001 leans fully", 0, 0.0011f, 1, -reach},
      {"towards the first, quiet: the floor weight", 1, 0, 0, reach * 0.15},
      {"half towards the second", 0.25f, 0.75f, 1, -reach * 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = drawn(columns(2, c.first, c.second, c.energy));
    for (int lane = 0; lane < 3; ++lane) {
      SCOPED_TRACE(lane);
      const double centre = kB * 0.5 + lane * kB;
      // Searching only this lane's 44 rows keeps a neighbour's line, looked for in the same
      // colour, from being found instead.
      const int row = nearestRow(image, kW / 2, static_cast<int>(lane * kB), static_cast<int>((lane + 1) * kB), role("glow"));
      EXPECT_NEAR(row + 0.5, centre + c.offset, 1.0);
    }
  }
}

TEST(EnvelopeStrip, TheEnergyFillsTheBottomQuarterByItsLevel) {
  const QColor surface = role("surface");
  const QColor filled = over(surface, role("accent"), 0.35);
  for (const float energy : {1.0f, 0.0f}) {
    SCOPED_TRACE(energy);
    const QImage image = drawn(columns(4, 0, 0, energy));
    const QColor expected = energy > 0 ? filled : surface;
    // Rows 174, 154 and 134 lie near the foot, the middle and the top of the energy band, so a
    // fill of the wrong height shows at one of them. Row 129, checked next, belongs to the third
    // lane and must stay bare.
    for (const int y : {kH - 2, static_cast<int>(kH - kB * 0.5), static_cast<int>(kH - kB + 2)})
      EXPECT_LE(distance(image.pixelColor(kW / 2, y), expected), 6) << y;
    EXPECT_LE(distance(image.pixelColor(kW / 2, static_cast<int>(kH - kB - 3)), surface), 3);
  }
}

// The bands are drawn once and kept: a new theme, a new envelope and a new size
// each draw them again, and only then.
TEST(EnvelopeStrip, TheKeptBandsFollowTheThemeTheEnvelopeAndTheSize) {
  // The theme is shared, so it is put back at the end; the checks in between don't leave the test,
  // so a failed one still reaches that line.
  const TLVTheme before = ThemeManager::shared().theme();
  TALVENEnvelopeStrip strip(columns(4, 0, 0, 0), true, {}, [] { return TALVENEnvelopeStrip::Playhead{}; });
  strip.resize(kW, kH);
  const auto pixel = [&strip](int x, int y) { return strip.grab().toImage().pixelColor(x, y); };
  const QPoint bottom(kW / 2, kH - 2);
  EXPECT_LE(distance(pixel(bottom.x(), bottom.y()), role("surface")), 3);

  // Two different themes make at least one real change, whichever was set at the start. The
  // expected colour is read at the moment of comparing, so it moves along with the theme.
  for (const QString& id : {QStringLiteral("copper_studio"), QStringLiteral("neon_noir")}) {
    SCOPED_TRACE(id.toStdString());
    ThemeManager::shared().setTheme(TLVThemeCatalog::shared().theme(id));
    EXPECT_LE(distance(pixel(bottom.x(), bottom.y()), role("surface")), 3);
  }
  strip.setEnvelope(columns(4, 0, 0, 1));
  EXPECT_LE(distance(pixel(bottom.x(), bottom.y()), over(role("surface"), role("accent"), 0.35)), 6);
  strip.resize(kW * 2, kH);
  // Column 390 lies beyond the old width of 200, where an image kept at that size has nothing.
  EXPECT_LE(distance(pixel(kW * 2 - 10, kH - 2), over(role("surface"), role("accent"), 0.35)), 6);
  ThemeManager::shared().setTheme(before);
}

TEST(EnvelopeStrip, ThePlayheadStandsAtTheTimeOverTheLengthWithinTheStrip) {
  struct Case {
    const char* name;
    double time_s, duration_s;
    int column;
  };
  // The fraction is held between 0 and 1: 2.5 / 10 gives column 50, 30 / 10 is cut to 1 and lands
  // on column 199, and a length of 0 gives 0 instead of a division.
  const Case cases[] = {
      {"a quarter", 2.5, 10, kW / 4},
      {"past the end: the right edge", 30, 10, kW - 1},
      {"before the start: the left edge", -5, 10, 0},
      {"no length: the left edge", 5, 0, 0},
  };
  const QColor surface = role("surface");
  const int y = static_cast<int>(kB);  // between two lanes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = drawn(columns(2, 0, 0, 0), {c.time_s, c.duration_s});
    double strongest = 0;
    int at = -1;
    for (int x = 0; x < kW; ++x)
      if (const double d = distance(image.pixelColor(x, y), surface); d > strongest) {
        strongest = d;
        at = x;
      }
    EXPECT_GT(strongest, 60);
    EXPECT_NEAR(at, c.column, 1);
  }
}

TEST(EnvelopeStrip, WhereATapLandsAndWhatTheHelpSays) {
  struct Fraction {
    double x, width, fraction;
  };
  // The width counts as at least 1: with 0.5 the result is 0.25 / 1, not 0.5, and a width of 0
  // divides by 1 as well.
  for (const Fraction& f : {Fraction{50, 200, 0.25}, Fraction{0.25, 0.5, 0.25}, Fraction{0.25, 0, 0.25}})
    EXPECT_DOUBLE_EQ(envelopeTapFraction(f.x, f.width), f.fraction) << f.width;
  EXPECT_EQ(envelopePlayheadFraction(NAN, 10), 0.0);

  std::optional<double> tapped;
  TALVENEnvelopeStrip strip(columns(2, 0, 0, 0), true, [&](double fraction) { tapped = fraction; }, {});
  strip.resize(kW, 44);
  strip.show();
  // The redraw timer runs while the strip is shown and stops when it hides; 33 ms is about 30
  // redraws a second.
  EXPECT_TRUE(strip.redrawTimer().isActive());
  EXPECT_EQ(strip.redrawTimer().interval(), 33);
  QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(150, 20));
  ASSERT_TRUE(tapped);
  EXPECT_DOUBLE_EQ(*tapped, 0.75);
  EXPECT_EQ(strip.toolTip(), localized(QStringLiteral("env_measured")));
  strip.hide();
  EXPECT_FALSE(strip.redrawTimer().isActive());

  TALVENEnvelopeStrip derived(columns(2, 0, 0, 0), false, {}, {});
  derived.resize(kW, 44);
  derived.show();
  QTest::mouseClick(&derived, Qt::LeftButton, {}, QPoint(150, 20));  // no seek action: nothing
  EXPECT_EQ(derived.toolTip(), localized(QStringLiteral("env_derived")));
}

}  // namespace envelope_strip_test
