// The divider by real drags, double clicks and arrow keys, and the right-click
// catcher over a button that must still get every click.
#include "app/divider.h"
#include "app/lang.h"
#include "app/right_click.h"
#include "app/theme_manager.h"
#include "control_window.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <optional>
#include <vector>

namespace divider_test {
namespace {

// A divider between two panes whose caller stores every value.
struct Split {
  ControlWindow window;
  double stored;
  TALVENDivider* divider = nullptr;
  // The callback captures this and uses the divider member, which is assigned after the divider's
  // constructor returns. That works because the callback runs on later input, and it means a Split
  // must stay where it was built and not be copied or moved.
  explicit Split(TALVENDivider::Config config, double value) : stored(value) {
    window.add(new QWidget)->setMinimumHeight(60);
    divider = window.add(new TALVENDivider(config, value, [this](double v) {
      stored = v;
      // The new value is handed back to the divider, as a caller that keeps the value itself has
      // to do.
      divider->setValue(v);
    }));
    window.add(new QWidget)->setMinimumHeight(60);
    window.showActive();
  }
  QPoint centre() const { return divider->rect().center(); }
};

// Axis h is a horizontal line that is dragged up and down. The range of 90 to 520 is the one the
// clamped values in the tests below refer to.
TALVENDivider::Config horizontal(bool invert, std::optional<double> reset = std::nullopt) {
  return {.axis = TALVENDivider::Axis::h, .range = {90, 520}, .invert = invert, .reset = reset};
}

}  // namespace

// Downward is positive, so 30 up from 200 gives 170, or 230 when inverted. Offsets count from the
// press and the value held then, not from the last clamped value: from 100, the moves -30, -12, -5
// and 20 mean 70, 88, 95 and 120, stored as 90, 90, 95 and 120. Adding single steps to the clamped
// value would give 108 at the second move.
TEST(Divider, DragsMoveFromTheStartValueAndHoldAtTheBounds) {
  const struct {
    const char* name;
    TALVENDivider::Axis axis;
    bool invert;
    double start;
    std::vector<QPoint> moves;  // pointer offsets from the press, in order
    std::vector<double> values;  // the stored value after each move
  } cases[] = {
      {"h up 30", TALVENDivider::Axis::h, false, 200, {{0, -30}}, {170}},
      {"h inverted up 30", TALVENDivider::Axis::h, true, 200, {{0, -30}}, {230}},
      {"v right 40", TALVENDivider::Axis::v, false, 200, {{40, 0}}, {240}},
      {"v inverted right 40", TALVENDivider::Axis::v, true, 200, {{40, 0}}, {160}},
      {"past the lower bound and back", TALVENDivider::Axis::h, false, 100, {{0, -30}, {0, -12}, {0, -5}, {0, 20}},
       {90, 90, 95, 120}},
      {"past the upper bound inverted and back", TALVENDivider::Axis::h, true, 500, {{0, -40}, {0, -20}, {0, -10}},
       {520, 520, 510}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TALVENDivider::Config config = horizontal(c.invert);
    config.axis = c.axis;
    Split f(config, c.start);
    const QPoint from = f.centre();
    QTest::mousePress(f.divider, Qt::LeftButton, {}, from);
    for (size_t i = 0; i < c.moves.size(); ++i) {
      // Every offset is taken from the press point, so a case lists pointer positions and not
      // distances between moves.
      QTest::mouseMove(f.divider, from + c.moves[i]);
      EXPECT_EQ(f.stored, c.values[i]) << "move " << i;
    }
    QTest::mouseRelease(f.divider, Qt::LeftButton, {}, from + c.moves.back());
  }
}

// The start value 40 lies below the range, and the press writes 90 before the pointer has moved at
// all.
TEST(Divider, APressAloneWritesTheClampedValue) {
  Split f(horizontal(false), 40);
  QTest::mousePress(f.divider, Qt::LeftButton, {}, f.centre());
  EXPECT_EQ(f.stored, 90);
  QTest::mouseRelease(f.divider, Qt::LeftButton, {}, f.centre());
}

// A reset beyond the range is clamped like a drag, so 600 gives 520. Without a reset value, the
// double click leaves 300 as it was.
TEST(Divider, DoubleClickRestoresTheClampedReset) {
  const struct {
    std::optional<double> reset;
    double expected;
  } cases[] = {{240, 240}, {600, 520}, {std::nullopt, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Split f(horizontal(false, c.reset), 300);
    QTest::mouseDClick(f.divider, Qt::LeftButton, {}, f.centre());
    EXPECT_EQ(f.stored, c.expected);
  }
}

// One key press moves by 16. Up lowers the value and raises it when inverted, as a drag does, and
// Right and Left work on a horizontal divider too. At a bound the value stays, as with 0 and Up,
// or stops short, as 510 plus 16 does at 520, yet the key still counts as handled and does not
// travel on to the parent.
TEST(Divider, ArrowKeysStepWithFocusAndAreAlwaysHandled) {
  const struct {
    bool invert;
    double start;
    Qt::Key key;
    double expected;
  } cases[] = {{false, 100, Qt::Key_Up, 84},     {true, 100, Qt::Key_Up, 116},  {false, 100, Qt::Key_Right, 116},
               {false, 100, Qt::Key_Left, 84},   {true, 100, Qt::Key_Down, 84}, {false, 0, Qt::Key_Up, 0},
               {true, 520, Qt::Key_Up, 520},     {false, 510, Qt::Key_Down, 520}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " key " << c.key << (c.invert ? " inverted" : ""));
    TALVENDivider::Config config = horizontal(c.invert);
    // The lower bound moves to 0, since the usual 90 would clamp the expected 84.
    config.range = {0, 520};
    Split f(config, c.start);
    f.divider->setFocus();
    ASSERT_TRUE(f.divider->hasFocus());
    // The event is built by hand because the test has to ask it afterwards whether it was
    // accepted.
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    QApplication::sendEvent(f.divider, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(f.stored, c.expected);
  }
}

TEST(Divider, ShowsItsLineItsCursorAndItsNames) {
  Split f(horizontal(false), 200);
  EXPECT_EQ(f.divider->height(), 9);
  EXPECT_EQ(f.divider->cursor().shape(), Qt::SizeVerCursor);
  EXPECT_EQ(f.divider->accessibleName(), localized(QStringLiteral("divider")));
  EXPECT_EQ(f.divider->toolTip(), localized(QStringLiteral("divider_hint")));
  // Rows of the line drawn over a black background: 1 pixel idle in "line", 2 in "accent" with focus.
  const auto rowsOf = [&](const QColor& colour) {
    QImage shot(f.divider->size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    // With DrawChildren as the sole flag, the window background is not painted, so the black fill
    // stays visible beneath a translucent line.
    f.divider->render(&shot, {}, {}, QWidget::DrawChildren);
    // Over black, a translucent colour shows as each channel times its alpha.
    const QColor over = QColor::fromRgbF(colour.redF() * colour.alphaF(), colour.greenF() * colour.alphaF(),
                                         colour.blueF() * colour.alphaF());
    int rows = 0;
    for (int y = 0; y < shot.height(); ++y) {
      // One column is enough, as the line runs across the full width. A row counts when each
      // channel is within 1 of the expected colour and the pixel is not pure black, which would be
      // the fill.
      const QColor seen = shot.pixelColor(20, y);
      rows += std::abs(seen.red() - over.red()) <= 1 && std::abs(seen.green() - over.green()) <= 1 &&
                      std::abs(seen.blue() - over.blue()) <= 1 && seen != QColor(Qt::black)
                  ? 1
                  : 0;
    }
    return rows;
  };
  EXPECT_EQ(rowsOf(themeColor(QStringLiteral("line"))), 1);
  f.divider->setFocus();
  EXPECT_EQ(rowsOf(themeColor(QStringLiteral("accent"))), 2);
  Split v({.axis = TALVENDivider::Axis::v, .range = {140, 420}, .invert = false, .reset = 220}, 220);
  EXPECT_EQ(v.divider->width(), 9);
  EXPECT_EQ(v.divider->cursor().shape(), Qt::SizeHorCursor);
}

namespace {

// A button under a catcher that covers its left half.
struct Caught {
  ControlWindow window;
  // Members are initialised in the order they are declared, so the window must stand before the
  // button it takes in.
  QPushButton* button = window.add(new QPushButton(QStringLiteral("beneath")));
  TALVENRightClick* catcher = nullptr;
  int calls = 0;
  int clicksBeneath = 0;
  Caught() {
    button->setFixedSize(200, 40);
    button->setContextMenuPolicy(Qt::NoContextMenu);
    button->installEventFilter(&counter);
    // The catcher is a child of the button and covers x from 0 to 99 of its 200 pixels, which
    // leaves the right half to compare with.
    catcher = new TALVENRightClick([this] { ++calls; }, button);
    catcher->setGeometry(0, 0, 100, 40);
    window.showActive();
  }
  // A click as the window system delivers it: to the window, then to the widget beneath.
  void click(Qt::MouseButton which, Qt::KeyboardModifiers modifiers, QPoint at) {
    QTest::mouseClick(window.windowHandle(), which, modifiers, button->mapTo(&window, at));
  }
  struct PressCounter : QObject {
    int* count;
    explicit PressCounter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      // Returning false lets the press travel on, so counting does not change what the button
      // receives.
      if (e->type() == QEvent::MouseButtonPress) ++*count;
      return false;
    }
  } counter{&clicksBeneath};
};

}  // namespace

// Besides the catcher's calls, each case checks that the button beneath got its one press, whether
// or not the catcher reacted. The rectangle includes its top left corner but not x = 100, the
// first pixel past its width.
TEST(RightClick, CatchesRightAndControlClicksInsideItsRectangleWithoutTakingThem) {
  const struct {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    QPoint at;
    int calls;
  } cases[] = {
      {"right click", Qt::RightButton, {}, {50, 20}, 1},
      {"ctrl + left click", Qt::LeftButton, Qt::ControlModifier, {50, 20}, 1},
      {"plain left click", Qt::LeftButton, {}, {50, 20}, 0},
      {"top left corner", Qt::RightButton, {}, {0, 0}, 1},
      {"right edge is outside", Qt::RightButton, {}, {100, 20}, 0},
      {"outside", Qt::RightButton, {}, {150, 20}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Caught f;
    LogCapture log(TALVENLogLevel::info);
    f.click(c.button, c.modifiers, c.at);
    EXPECT_EQ(f.calls, c.calls);
    EXPECT_EQ(f.clicksBeneath, 1);
    // The log line has to appear exactly when the callback runs, so a click that misses must not
    // write it.
    EXPECT_EQ(log.has(TALVENLogLevel::info, "RightClick: Treffer, Auswahl wechselt"), c.calls == 1);
  }
}

TEST(RightClick, WatchesOnlyItsOwnWindowAndOnlyWhileInOne) {
  Caught f;
  ControlWindow other;
  auto* elsewhere = other.add(new QPushButton(QStringLiteral("other")));
  elsewhere->setFixedSize(200, 40);
  other.showActive();
  // The button in the second window has the same size and place as the first, so a catcher that
  // compared positions without looking at the window would react here.
  QTest::mouseClick(other.windowHandle(), Qt::RightButton, {}, elsewhere->mapTo(&other, QPoint(50, 20)));
  EXPECT_EQ(f.calls, 0);

  f.catcher->setParent(nullptr);  // off its window
  f.click(Qt::RightButton, {}, {50, 20});
  EXPECT_EQ(f.calls, 0);
  // Qt hides a widget when its parent changes, and nothing shows it again here. The catcher is
  // still expected to react, so it has to work from its rectangle and its window, not from being
  // visible.
  f.catcher->setParent(f.button);
  f.catcher->setGeometry(0, 0, 100, 40);
  f.click(Qt::RightButton, {}, {50, 20});
  EXPECT_EQ(f.calls, 1);
  // Deleting the catcher must also end its watching; otherwise this last click would reach a
  // destroyed object.
  delete f.catcher;
  f.click(Qt::RightButton, {}, {50, 20});
  EXPECT_EQ(f.calls, 1);
}

}  // namespace divider_test
