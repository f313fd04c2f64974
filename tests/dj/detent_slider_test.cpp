// The detent slider: the return's values on a stepped tick (the glide's float
// arithmetic, its exact last value, snap and the cases without a glide), real
// double clicks on the marker, and where the marker sits.
#include "app/iso_slider.h"
#include "dj/detent_glide.h"
#include "dj/dj_prefs.h"
#include "dj/iso_slider_detent.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace detent_slider_test {

namespace {

// A ticker the test steps by hand.
class SteppedTicker final : public DetentTicker {
 public:
  // Nothing runs by itself: the tick is kept until fire() calls it, which makes the number of
  // steps exact and independent of real time.
  void start(std::function<void()> tick) override { tick_ = std::move(tick); }
  void stop() override { tick_ = nullptr; }
  // The stored function doubles as the running flag, so stop() has to clear it.
  bool running() const override { return tick_ != nullptr; }
  void fire() {
    if (tick_) tick_();
  }

 private:
  std::function<void()> tick_;
};

// An IsoSliderDetent whose owner stores each value, as the DJ model does.
struct Slider {
  // The callback captures this, so a Slider must stay at the address where it was built.
  explicit Slider(float value, float detent = 0.5f, ClosedRange<float> range = {0, 1}) : stored(value) {
    auto made = std::make_unique<SteppedTicker>();
    // The view takes ownership of the ticker below; this plain pointer stays valid as long as the
    // view lives.
    ticker = made.get();
    view = std::make_unique<IsoSliderDetent>(value, range, Qt::cyan, detent, QString(),
                                             [this](float v) {
                                               stored = v;
                                               calls.push_back(v);
                                               // The value goes back into the view, so the next
                                               // step and the marker's tint work from what the
                                               // owner stored.
                                               view->setValue(v);
                                             },
                                             std::move(made));
    view->resize(200, 40);
    view->show();
    // Mouse events and marker positions need a window that is really shown and laid out.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  QPoint markerCentre() const { return view->marker()->hitArea().center().toPoint(); }
  void doubleClick() { QTest::mouseDClick(view->marker(), Qt::LeftButton, {}, markerCentre()); }
  // Steps until the glide stops (at most limit ticks).
  void runGlide(int limit = 1000) {
    for (int i = 0; i < limit && ticker->running(); ++i) ticker->fire();
  }

  float stored;
  std::vector<float> calls;
  SteppedTicker* ticker = nullptr;
  // Declared last and so destroyed first, while the members its callback writes to still exist.
  std::unique_ptr<IsoSliderDetent> view;
};

class DetentSlider : public ::testing::Test {
 protected:
  // Tests change these global preferences; the glide tests count on mode "glide" at speed 0.8.
  void TearDown() override {
    djDetentMode = "glide";
    djDetentSpeed = 0.8f;
  }
};

TEST_F(DetentSlider, GlideStepsAtTheSpeedAndEndsExactlyOnTheDetent) {
  Slider slider(0.9f);
  slider.doubleClick();
  ASSERT_TRUE(slider.ticker->running());
  EXPECT_TRUE(slider.calls.empty());  // the first value comes with the first tick
  slider.runGlide();
  // A tick moves 0.8 / 60 = 0.01333, so the distance of 0.4 takes 30 ticks on paper. Float
  // rounding leaves the 30th just short, and a 31st lands on the detent.
  ASSERT_EQ(slider.calls.size(), 31u);
  EXPECT_NEAR(slider.calls[0], 0.88667f, 1e-5f);
  EXPECT_NEAR(slider.calls[1], 0.87333f, 1e-5f);
  char thirtieth[32];
  std::snprintf(thirtieth, sizeof thirtieth, "%.8f", static_cast<double>(slider.calls[29]));
  // Comparing eight decimals pins the float arithmetic itself: summing in double, or computing
  // from the start value, could change the last digits and the number of ticks.
  EXPECT_STREQ(thirtieth, "0.50000036");
  EXPECT_EQ(slider.calls[30], 0.5f);
  EXPECT_FALSE(slider.ticker->running());
  EXPECT_EQ(slider.view->slider()->shownValue(), 0.5f);

  // Upwards the same way, ending exactly on the detent.
  Slider low(0.1f);
  low.doubleClick();
  low.runGlide();
  EXPECT_GT(low.calls.front(), 0.1f);
  EXPECT_EQ(low.calls.back(), 0.5f);
}

TEST_F(DetentSlider, ReturnsWithOneCallWhereNoGlideIsNeeded) {
  struct Case {
    const char* mode;
    float speed;
    float value;
  };
  // The reasons differ: snap mode, a distance of only 0.00005, a speed of zero, and an unknown
  // mode with a negative speed.
  for (const Case& c : {Case{"snap", 0.8f, 0.9f}, Case{"glide", 0.8f, 0.50005f}, Case{"glide", 0.0f, 0.9f},
                        Case{"other", -1.0f, 0.2f}}) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.speed) + " " + std::to_string(c.value));
    djDetentMode = c.mode;
    djDetentSpeed = c.speed;
    Slider slider(c.value);
    slider.doubleClick();
    // The ticker is not fired here, so the one value must come from the double click itself.
    EXPECT_EQ(slider.calls, std::vector<float>{0.5f});
    EXPECT_FALSE(slider.ticker->running());
  }
}

TEST_F(DetentSlider, OnlyADoubleClickOnTheMarkerReturns) {
  Slider slider(0.9f);
  QTest::mouseClick(slider.view->marker(), Qt::LeftButton, {}, slider.markerCentre());
  EXPECT_FALSE(slider.ticker->running());
  // Beside the marker's 26-point frame.
  QTest::mouseDClick(slider.view->marker(), Qt::LeftButton, {}, QPoint(5, 9));
  EXPECT_FALSE(slider.ticker->running());
  EXPECT_TRUE(slider.calls.empty());

  // A drag on the slider hands its values on as well.
  QTest::mousePress(slider.view->slider(), Qt::LeftButton, {}, QPoint(7, 10));
  QTest::mouseRelease(slider.view->slider(), Qt::LeftButton, {}, QPoint(7, 10));
  // The press near the left end gives the range's lower bound; stored began at 0.9, so the
  // callback must have run.
  EXPECT_EQ(slider.stored, 0.0f);
}

TEST_F(DetentSlider, ANewDoubleClickRestartsFromTheShownValueAndAHiddenMarkerGlidesOn) {
  Slider slider(0.9f);
  slider.doubleClick();
  for (int i = 0; i < 10; ++i) slider.ticker->fire();
  const float reached = slider.stored;
  // Emptied so that front() is the first value of the second glide.
  slider.calls.clear();
  slider.doubleClick();
  slider.ticker->fire();
  // Ten ticks bring 0.9 to about 0.7667; the next value is about 0.7533, one normal step on, with
  // no jump back to 0.9.
  EXPECT_NEAR(slider.calls.front(), reached - 0.8f / 60, 1e-6f);

  // Hiding the view must not stop the ticker, or the value would stay between the start and the
  // detent.
  slider.view->hide();
  slider.runGlide();
  EXPECT_EQ(slider.stored, 0.5f);
}

TEST_F(DetentSlider, TheArrowIsFullyTintedOnlyNearTheDetent) {
  Slider slider(0.505f);
  // A distance of 0.005 counts as on the detent; the 0.02 below does not and fades the arrow to
  // 0.45.
  EXPECT_EQ(slider.view->marker()->arrowColor().alphaF(), 1.0f);
  slider.view->setValue(0.52f);
  EXPECT_NEAR(slider.view->marker()->arrowColor().alphaF(), 0.45f, 0.01f);
}

TEST_F(DetentSlider, TheMarkerSitsOverTheDetentNeverLeftOfTheEdge) {
  struct Case {
    ClosedRange<float> range;
    float detent;
    int width;
    double x;
  };
  // The 26-point frame is centred on the detent: 0.5 × 200 - 13 = 87. An empty range counts as the
  // middle, which avoids dividing by zero. At width 20 the result of -13 becomes 0, while 200 - 13
  // = 187 may reach past the right edge.
  for (const Case& c : {Case{{-1, 1}, 0, 200, 87}, Case{{5, 5}, 5, 200, 87}, Case{{0, 1}, 0.5f, 200, 87},
                        Case{{0, 1}, 0, 20, 0}, Case{{0, 1}, 1, 200, 187}}) {
    SCOPED_TRACE(c.width);
    Slider slider(c.detent, c.detent, c.range);
    slider.view->setFixedWidth(c.width);
    // The marker gets its new width through the layout, whose events must run before it is
    // measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(slider.view->marker()->width(), c.width);
    EXPECT_DOUBLE_EQ(slider.view->marker()->hitArea().x(), c.x);
    EXPECT_EQ(slider.view->marker()->hitArea().size(), QSizeF(26, 18));
  }
}

}  // namespace

}  // namespace detent_slider_test
