// Meters and faders on grabbed pixels and real clicks: the 60 dB window, the
// clip latch's generations on a clock of the test's own, the dB fader's
// gain ↔ dB rules and ticks, and a paint that allocates nothing.
#include "app/db_fader.h"
#include "app/fader_vertical.h"
#include "app/iso_slider.h"
#include "app/meter_bar.h"
#include "app/meter_math.h"
#include "app/meter_scale.h"
#include "control_window.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace meters_test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr int kMeterHeight = 120;

// Delayed calls run by hand at their due time.
struct TestClock {
  // Seconds, while the delays handed to later() are milliseconds.
  double now = 0;
  std::vector<std::pair<double, std::function<void()>>> due;
  MeterBar::DelayedCall later() {
    // The closure keeps a pointer to this clock, so the clock must stay in place and outlive the
    // meter that holds it.
    return [this](int ms, std::function<void()> call) { due.emplace_back(now + ms / 1000.0, std::move(call)); };
  }
  // Runs everything due up to and including t, earliest first. Calls queued while this runs are
  // picked up too if they fall due by t, and of two calls due at the same time the one queued
  // first goes first.
  void advanceTo(double t) {
    for (;;) {
      auto next = std::min_element(due.begin(), due.end(), [](auto& a, auto& b) { return a.first < b.first; });
      if (next == due.end() || next->first > t) break;
      // The clock stands at the call's own due time while it runs, so a call that queues another
      // one measures its delay from there and not from t.
      now = next->first;
      // The call is moved out and its entry erased before it runs, because it may itself add to
      // due, which can invalidate the iterator.
      auto call = std::move(next->second);
      due.erase(next);
      call();
    }
    now = t;
  }
};

struct Meter {
  // The clock and the window must be declared before the meter pointer: its initialiser uses both,
  // and members are built in the order they are declared. The clock is also destroyed after the
  // window.
  TestClock clock;
  ControlWindow window;
  MeterBar* meter;
  explicit Meter(float level = 0, float peak = 0, bool showPeak = false)
      : meter(window.add(new MeterBar(level, peak, showPeak, 10, 0.9f, nullptr, clock.later()))) {
    meter->setFixedHeight(kMeterHeight);
    window.showActive();
  }
  // Rows (from the top) whose centre pixel is coloured: saturated, unlike the grey track.
  std::vector<bool> colouredRows() const {
    const QImage shot = meter->grab().toImage();
    std::vector<bool> rows;
    for (int y = 0; y < shot.height(); ++y) {
      const QColor c = shot.pixelColor(shot.width() / 2, y);
      rows.push_back(std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60);
    }
    return rows;
  }
  // Counts coloured rows wherever they are, so it does not tell from which end the bar fills.
  int filledRows() const {
    const std::vector<bool> rows = colouredRows();
    return int(std::count(rows.begin(), rows.end(), true));
  }
};

}  // namespace

TEST(MeterMath, WindowAndGainRules) {
  // The fraction is (dB + 60) / 60, held between 0 and 1. An amplitude of 0.1 is -20 dB, which
  // gives 40 / 60 = 2/3; NaN and negative amplitudes give 0.
  const struct {
    float amplitude, fraction;
  } levels[] = {{1.0f, 1.0f}, {0.001f, 0.0f}, {0.0f, 0.0f}, {0.1f, 2.0f / 3}, {2.0f, 1.0f},
                {-1.0f, 0.0f}, {1e-8f, 0.0f}, {kNan, 0.0f}, {kInf, 1.0f}};
  for (const auto& l : levels) EXPECT_NEAR(meterFraction(l.amplitude), l.fraction, 1e-5f) << l.amplitude;
  // 0.5 is -6.02 dB and gives 53.98 / 60 = 0.8997, hence the wider tolerance.
  EXPECT_NEAR(meterFraction(0.5f), 0.9f, 0.001f);
  const struct {
    float gain, db;
  } gains[] = {{1.0f, 0.0f}, {0.00005f, -60.0f}, {0.0f, -60.0f}, {kNan, -60.0f}, {0.5f, -6.0206f}};
  for (const auto& g : gains) EXPECT_NEAR(gainToDb(g.gain), g.db, 1e-3f) << g.gain;
  // Infinity needs EXPECT_EQ, since infinity minus infinity is NaN and would fail a check by
  // distance.
  EXPECT_EQ(gainToDb(kInf), kInf);
  // At -60 dB and below the gain is exactly 0, not the 0.001 that the formula 10^(dB / 20) would
  // give at -60; the tolerance of 1e-5 tells the two apart.
  const struct {
    float db, gain;
  } dbs[] = {{0.0f, 1.0f}, {-6.0f, 0.501187f}, {6.0f, 1.995262f}, {-60.0f, 0.0f}, {-65.0f, 0.0f}, {-kInf, 0.0f}};
  for (const auto& d : dbs) EXPECT_NEAR(dbToGain(d.db), d.gain, 1e-5f) << d.db;
}

TEST(MeterBar, FillsTheShareOfItsHeightThatTheLevelReaches) {
  // The rows are the fraction times the height: 0.1 reaches 2/3 of 120, which is 80.
  const struct {
    float level;
    int rows;
  } cases[] = {{1.0f, kMeterHeight}, {0.001f, 0}, {0.0f, 0}, {0.1f, 80}, {kNan, 0}, {-0.5f, 0}, {kInf, kMeterHeight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Meter f;
    f.meter->setLevel(c.level);
    // The capsule's rounded ends leave the corner pixels of the centre column coloured.
    EXPECT_NEAR(f.filledRows(), c.rows, 1);
    // The bottom row must be coloured, which shows that the bar grows upwards; the count alone
    // would pass for a bar hanging from the top.
    if (c.rows > 0) {
      EXPECT_TRUE(f.colouredRows().back());
    }
  }
}

TEST(MeterBar, PeakLineShowsOnlyAboveTheFloor) {
  // 0.00105 is about -59.6 dB, or 0.7 % of the window. On 120 pixels that is less than one row,
  // and no line is expected yet.
  const struct {
    float peak;
    bool drawn;
  } cases[] = {{0.001f, false}, {0.00105f, false}, {0.5f, true}, {1.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.peak);
    // The level is 0, so no bar is filled and a bright pixel can only come from the peak line.
    Meter f(0, c.peak, true);
    const QImage shot = f.meter->grab().toImage();
    int bright = 0;
    for (int y = 0; y < shot.height(); ++y) bright += shot.pixelColor(5, y).lightness() > 150 ? 1 : 0;
    EXPECT_EQ(bright > 0, c.drawn);
  }
}

TEST(MeterBar, ClipLatchHoldsFromTheLatestOverLevelUntilAClick) {
  {
    SCOPED_TRACE("0.95 then 0.5 half a second later");
    // The latch is expected to hold for 1.5 s after a level over the limit. The 0.5 that follows
    // neither ends it early nor makes it longer.
    Meter f;
    f.meter->setLevel(0.95f);
    f.clock.advanceTo(0.5);
    f.meter->setLevel(0.5f);
    f.clock.advanceTo(1.49);
    EXPECT_TRUE(f.meter->clipped());
    // At 0.5 the bar fills about 108 of the 120 rows, so colour in the top row cannot come from
    // the level.
    EXPECT_TRUE(f.colouredRows().front());  // the clip mark at the top
    f.clock.advanceTo(1.5);
    EXPECT_FALSE(f.meter->clipped());
  }
  {
    SCOPED_TRACE("0.95 at 0 s and 0.97 at 1 s");
    Meter f;
    f.meter->setLevel(0.95f);
    f.clock.advanceTo(1.0);
    f.meter->setLevel(0.97f);
    // On the way to 2.49 the clock passes 1.5, where the first level's delayed call falls due.
    // That call must not end the latch that the second level renewed at 1 s.
    f.clock.advanceTo(2.49);
    EXPECT_TRUE(f.meter->clipped());
    f.clock.advanceTo(2.5);
    EXPECT_FALSE(f.meter->clipped());
  }
  {
    SCOPED_TRACE("a click at 0.2 s");
    Meter f;
    f.meter->setLevel(0.95f);
    f.clock.advanceTo(0.2);
    // The click comes 1.3 s before the delayed call is due, so the click alone must end the latch
    // and take the mark away.
    QTest::mouseClick(f.meter, Qt::LeftButton);
    EXPECT_FALSE(f.meter->clipped());
    EXPECT_FALSE(f.colouredRows().front());
  }
  {
    SCOPED_TRACE("the same level on every redraw, and levels that are no number");
    Meter f;
    f.meter->setLevel(0.95f);
    for (int i = 0; i < 10; ++i) f.meter->setLevel(0.95f);
    f.meter->setLevel(kNan);
    // Ten repeats of the same level and a NaN must not queue further calls; otherwise a meter
    // redrawn many times a second would pile them up and push the end of the latch back.
    EXPECT_EQ(f.clock.due.size(), 1u);
    f.clock.advanceTo(1.5);
    EXPECT_FALSE(f.meter->clipped());
  }
}

TEST(MeterBar, PaintingAllocatesNothing) {
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer owns operator new";
  Meter f(0.5f, 0.8f, true);
  f.meter->setLevel(0.95f);  // clip lit: every layer drawn
  // Painting straight into an image made beforehand keeps the image's own allocation out of the
  // count, which grab() could not do.
  QImage target(f.meter->size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&target);
  f.meter->paintMeter(painter);  // the first paint may set up the painter's own state
  const int64_t before = testalloc::allocationsOnThisThread();
  // Twenty paints, so that even a single allocation in each of them would show as a clear
  // difference.
  for (int i = 0; i < 20; ++i) f.meter->paintMeter(painter);
  EXPECT_EQ(testalloc::allocationsOnThisThread(), before);
}

TEST(MeterScale, WidthAndNumbersFaceTheNeighbour) {
  EXPECT_EQ(MeterScale(ScaleSide::left, false, Qt::white).width(), 6);
  EXPECT_EQ(MeterScale(ScaleSide::left, true, Qt::white).width(), 26);
  const QStringList texts{"0", "-3", "-6", "-12", "-18", "-24", "-36", "-48", "-60"};
  for (size_t i = 0; i < meterScaleMarks.size(); ++i) EXPECT_EQ(MeterScale::markText(meterScaleMarks[i]), texts[int(i)]);
  // The -12 dB group is centred 40 pixels down a 200-pixel column. Its number's
  // glyphs reach rows above the 1-pixel tick line: they start further right when
  // the tick line comes first (a column left of its neighbour).
  const auto firstLit = [](ScaleSide side, bool labels, int fromRow, int toRow) {
    MeterScale scale(side, labels, Qt::white);
    scale.setFixedHeight(200);
    QImage shot(scale.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the image transparent where the scale
    // paints nothing, so alpha alone tells what was drawn.
    scale.render(&shot, {}, {}, QWidget::DrawChildren);
    for (int x = 0; x < shot.width(); ++x)
      for (int y = fromRow; y <= toRow; ++y)
        if (shot.pixelColor(x, y).alpha() > 60) return x;
    return -1;
  };
  EXPECT_GT(firstLit(ScaleSide::left, true, 36, 38), firstLit(ScaleSide::right, true, 36, 38));
  EXPECT_EQ(firstLit(ScaleSide::left, false, 39, 40), 1);
  EXPECT_EQ(firstLit(ScaleSide::left, false, 36, 38), -1);
}

TEST(FaderVertical, TheLowerBoundIsAtTheBottom) {
  std::vector<float> sent;
  ControlWindow window;
  auto* fader = window.add(new FaderVertical(0.5f, {-1, 1}, Qt::cyan, ScaleSide::right, true, 160, 28,
                                             [&](float v) { sent.push_back(v); }));
  window.showActive({200, 220});
  IsoSlider* slider = fader->slider();
  EXPECT_EQ(slider->size(), QSize(28, 160));
  // y grows downwards, so the lower bound has the larger y.
  EXPECT_GT(slider->thumbCentre(-1).y(), slider->thumbCentre(1).y());
  QTest::mouseClick(slider, Qt::LeftButton, {}, {14, 159});
  QTest::mouseClick(slider, Qt::LeftButton, {}, {14, 0});
  // Clicks on the outermost rows, 159 and 0 of 160, must send the bounds exactly and not values
  // just inside them.
  EXPECT_EQ(sent, (std::vector<float>{-1, 1}));
  EXPECT_EQ(fader->width(), 28 + 3 + 24);
}

namespace {

struct DbFader {
  // The fader's callback writes here, so the list is declared first: it exists before the fader is
  // built and goes after the window.
  std::vector<float> sent;
  ControlWindow window;
  TALVENDBFader* fader;
  DbFader(float dbMin, float dbMax, float value = 1.0f)
      : fader(window.add(new TALVENDBFader(value, Qt::green, 200, [this](float g) { sent.push_back(g); }, dbMin, dbMax,
                                           {6, 0, -6, -12, -24, -48}))) {
    window.showActive({200, 260});
  }
  // Finds the point of a tick by the linear rule the column is expected to follow. In a column 200
  // pixels high with a range of -60 to 6, 0 dB lies at 200 - 60 / 66 * 200 = 18.2. An empty range
  // would divide by zero, so it gives the last row instead.
  QPoint tick(float db, float dbMin, float dbMax) const {
    const double h = fader->tickColumn()->height();
    const double y = dbMax > dbMin ? h - (db - dbMin) / (dbMax - dbMin) * h : h - 1;
    return QPointF(fader->tickColumn()->width() / 2.0 - 4, y).toPoint();
  }
};

}  // namespace

TEST(DBFader, ThumbDragAndTicksFollowTheGainRules) {
  DbFader f(-60, 6);
  IsoSlider* slider = f.fader->slider();
  EXPECT_EQ(slider->size(), QSize(28, 200));
  EXPECT_EQ(f.fader->tickColumn()->width(), 26);
  EXPECT_NEAR(slider->shownValue(), 0.0f, 1e-6f);
  f.fader->setValue(0.00005f);
  EXPECT_EQ(slider->shownValue(), -60.0f);
  QTest::mouseClick(slider, Qt::LeftButton, {}, {14, 199});
  // The bottom of the fader sends a gain of exactly 0, not 0.001. The single entry also shows that
  // setValue above reported nothing.
  EXPECT_EQ(f.sent, (std::vector<float>{0.0f}));
  const struct {
    float db, gain;
  } ticks[] = {{0, 1.0f}, {-6, 0.501187f}, {6, 1.995262f}};
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.db);
    QTest::mouseDClick(f.fader->tickColumn(), Qt::LeftButton, {}, f.tick(t.db, -60, 6));
    EXPECT_NEAR(f.sent.back(), t.gain, 1e-4f);
  }
  EXPECT_EQ(TALVENDBFader::tickText(6), QStringLiteral("+6"));
  EXPECT_EQ(TALVENDBFader::tickText(-12), QStringLiteral("-12"));
  EXPECT_EQ(TALVENDBFader::tickText(0), QStringLiteral("0"));
  // A value that comes out as zero must not keep its minus sign.
  EXPECT_EQ(TALVENDBFader::tickText(-0.5f), QStringLiteral("0"));
  EXPECT_EQ(TALVENDBFader::tickText(kNan), QString());
}

TEST(DBFader, BelowSixtyDecibelsSendsSilence) {
  DbFader f(-70, 6);
  IsoSlider* slider = f.fader->slider();
  // Slider positions between -70 and -60 dB.
  for (float db : {-70.0f, -66.0f, -61.0f}) QTest::mouseClick(slider, Qt::LeftButton, {}, slider->thumbCentre(db).toPoint());
  EXPECT_EQ(f.sent, (std::vector<float>{0, 0, 0}));
}

TEST(DBFader, AnEmptyRangePutsEveryTickAtTheBottom) {
  DbFader f(0, 0);
  // Painting with an empty range comes first, as the tick positions are worked out from a range of
  // zero there.
  EXPECT_FALSE(f.fader->grab().isNull());
  QTest::mouseDClick(f.fader->tickColumn(), Qt::LeftButton, {}, f.tick(-48, 0, 0));
  ASSERT_FALSE(f.sent.empty());  // the last-drawn tick at the bottom answers
  EXPECT_NEAR(f.sent.back(), dbToGain(-48), 1e-6f);
  QTest::mouseClick(f.fader->slider(), Qt::LeftButton, {}, {14, 100});
  EXPECT_EQ(f.sent.back(), 1.0f);  // the empty range's only value, 0 dB
}

}  // namespace meters_test
