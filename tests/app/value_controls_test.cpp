// The value controls driven by real clicks, typing and drags: what each sends
// to its caller and what it shows while the caller stores (or ignores) it.
#include "app/editable_slider_row.h"
#include "app/iso_number_field.h"
#include "app/iso_slider.h"
#include "app/iso_time_field.h"
#include "app/value_field.h"
#include "app/value_text.h"
#include "control_window.h"

#include <gtest/gtest.h>

#include <QToolButton>
#include <limits>
#include <optional>
#include <vector>

namespace value_controls_test {
namespace {

// A slider row 0…1, two decimals, default 0.25, at 0.5; the caller records and stores.
struct Row {
  std::vector<float> sent;  // outlives the window, whose fields commit as they go
  ControlWindow window;
  EditableSliderRow* row = nullptr;
  bool stores = false;
  Row() {
    row = window.add(new EditableSliderRow(QStringLiteral("Gain"), 0.5f, {0, 1}, 0.25f, QColor(255, 190, 80), 2,
                                           [this](float v) {
                                             sent.push_back(v);
                                             if (stores) row->setValue(v);
                                           }));
    window.showActive();
  }
};

}  // namespace

TEST(EditableSliderRow, TypedValuesAreClampedAndUnreadableOnesRestored) {
  const struct {
    const char* typed;
    std::vector<float> sent;
    const char* shown;  // the field after Return, the caller storing nothing
  } cases[] = {
      {"1,5", {1.0f}, "1,5"},     {"0,75", {0.75f}, "0,75"},  {"abc", {}, "0.50"},       {" 2", {}, "0.50"},
      {"2 ", {}, "0.50"},         {"", {}, "0.50"},           {"0x1p-1", {0.5f}, "0x1p-1"}, {"nan", {}, "0.50"},
      // Values no file can hold are refused like unreadable text.
      {"-inf", {}, "0.50"},      {"INF", {}, "0.50"},        {"1e39", {}, "0.50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Row f;
    typeAndReturn(f.row->field(), QString::fromUtf8(c.typed));
    EXPECT_EQ(f.sent, c.sent);
    EXPECT_EQ(f.row->field()->text().toStdString(), c.shown);
    EXPECT_TRUE(f.row->field()->hasFocus());  // Return keeps the focus
  }
}

TEST(EditableSliderRow, ResetSendsTheDefaultEvenWhenEqualAndTheFieldFollowsTheStoredValue) {
  Row f;
  f.stores = true;
  EXPECT_EQ(f.row->field()->text(), QStringLiteral("0.50"));
  QTest::mouseClick(f.row->resetButton(), Qt::LeftButton);
  QTest::mouseClick(f.row->resetButton(), Qt::LeftButton);
  EXPECT_EQ(f.sent, (std::vector<float>{0.25f, 0.25f}));
  EXPECT_EQ(f.row->field()->text(), QStringLiteral("0.25"));
  EXPECT_EQ(f.row->slider()->shownValue(), 0.25f);
}

TEST(EditableSliderRow, TypedTextSurvivesAValueChangeUntilTheFocusLeaves) {
  Row f;
  f.stores = true;
  QTest::mouseClick(f.row->field(), Qt::LeftButton);
  QTest::keyClick(f.row->field(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(f.row->field(), QStringLiteral("0.7"));
  f.row->setValue(0.3f);  // from elsewhere, e.g. the slider
  EXPECT_EQ(f.row->field()->text(), QStringLiteral("0.7"));
  f.row->slider()->setFocus();  // leaving the field commits what it shows
  EXPECT_EQ(f.sent, (std::vector<float>{0.7f}));
  EXPECT_EQ(f.row->field()->text(), QStringLiteral("0.70"));
}

TEST(IsoNumberField, CommitsTypedNumbersUnclampedAndShowsTheStoredValue) {
  std::vector<float> sent;
  ControlWindow window;
  IsoNumberField* field = nullptr;
  field = window.add(new IsoNumberField(QStringLiteral("Width"), 1.0f, [&](float v) {
    sent.push_back(v);
    field->setValue(v);
  }));
  window.showActive();
  EXPECT_EQ(field->field()->text(), QStringLiteral("1.00"));
  typeAndReturn(field->field(), QStringLiteral("-3.14159"));
  EXPECT_EQ(sent, (std::vector<float>{-3.14159f}));
  EXPECT_EQ(field->field()->text(), QStringLiteral("-3.14"));
  typeAndReturn(field->field(), QStringLiteral("2,5e3"));
  EXPECT_EQ(sent.back(), 2500.0f);
  typeAndReturn(field->field(), QStringLiteral(" 2"));
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(field->field()->text(), QStringLiteral("2500.00"));
  // Return kept the focus; leaving a text not edited since it was shown
  // commits nothing, so a value is never rounded to the digits it shows.
  window.setFocus();
  EXPECT_EQ(sent, (std::vector<float>{-3.14159f, 2500.0f}));
}

namespace {

struct Time {
  std::vector<double> sent;
  ControlWindow window;
  IsoTimeField* time = nullptr;
  explicit Time(double seconds, double fps) {
    time = window.add(new IsoTimeField(seconds, fps, 64, [this](double s) {
      sent.push_back(s);
      time->setSeconds(s);
    }));
    window.showActive();
  }
  QString text() const { return time->field()->text(); }
};

}  // namespace

TEST(IsoTimeField, ShowsAndReadsMinutesSecondsAndFrames) {
  const struct {
    double seconds, fps;
    const char* shown;
    const char* typed;
    std::optional<double> first;  // first value sent on Return; none: refused and restored
  } cases[] = {
      {83.5, 25, "01:23:12", "01:23:12", 83.48}, {0, 25, "00:00:00", "2:30", 150.0},
      {0, 25, "00:00:00", "1.5:0", 90.0},         {83.5, 25, "01:23:12", "90", std::nullopt},
      {0, 0, "00:00:00", "00:10:05", 15.0},       {59.999, 30, "00:59:29", "", std::nullopt},
      {std::numeric_limits<double>::infinity(), 25, "00:00:00", "x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Time f(c.seconds, c.fps);
    EXPECT_EQ(f.text().toStdString(), c.shown);
    typeAndReturn(f.time->field(), QString::fromUtf8(c.typed));
    EXPECT_FALSE(f.time->field()->hasFocus());  // Return ends the edit
    if (c.first) {
      ASSERT_FALSE(f.sent.empty());
      EXPECT_DOUBLE_EQ(f.sent.front(), *c.first);
    } else {
      // Refused: the text comes back, and the focus loss commits that text.
      EXPECT_EQ(f.text().toStdString(), c.shown);
      for (double s : f.sent) EXPECT_EQ(timeText(s, c.fps).toStdString(), c.shown);
    }
  }
}

TEST(IsoTimeField, EscapeRestoresTheTextAndTheFocusLossCommitsIt) {
  Time f(83.5, 25);
  QTest::mouseClick(f.time->field(), Qt::LeftButton);
  QTest::keyClick(f.time->field(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(f.time->field(), QStringLiteral("9:99"));
  QTest::keyClick(f.time->field(), Qt::Key_Escape);
  EXPECT_FALSE(f.time->field()->hasFocus());
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_DOUBLE_EQ(f.sent[0], 83.48);  // the current time cut to whole frames
  EXPECT_EQ(f.text(), QStringLiteral("01:23:12"));
}

TEST(IsoSlider, FollowsTheDragWhenTheCallerIgnoresItAndReturnsOnRelease) {
  std::vector<float> sent;
  ControlWindow window;
  auto* slider = window.add(new IsoSlider(0.2f, {0, 1}, QColor(80, 200, 120), [&](float v) { sent.push_back(v); }));
  window.showActive();
  const QPoint half = slider->thumbCentre(0.5f).toPoint();
  const QPoint most = slider->thumbCentre(0.8f).toPoint();
  QTest::mousePress(slider, Qt::LeftButton, {}, half);
  EXPECT_NEAR(slider->shownValue(), 0.5f, 0.01f);
  QTest::mouseMove(slider, most);
  EXPECT_NEAR(slider->shownValue(), 0.8f, 0.01f);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, most);
  EXPECT_EQ(slider->shownValue(), 0.2f);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NEAR(sent[0], 0.5f, 0.01f);
  EXPECT_NEAR(sent[1], 0.8f, 0.01f);
  // Past the end the slider sends its bound.
  QTest::mousePress(slider, Qt::LeftButton, {}, {slider->width() + 40, 5});
  EXPECT_EQ(sent.back(), 1.0f);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, {slider->width() + 40, 5});
}

}  // namespace value_controls_test
