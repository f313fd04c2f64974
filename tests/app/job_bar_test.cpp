// The job bar's texts and bar, and its cancel path against a real external
// tool; the layer stepper's cycle, fill and tooltip.
#include "app/job_bar.h"
#include "app/lang.h"
#include "app/layer_stepper.h"
#include "control_window.h"
#include "core/jobs.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QToolButton>
#include <limits>
#include <vector>

namespace job_bar_test {
namespace {

// A job bar in an active window. The cancel flag and the registered tool process are global, so
// both ends of its life reset them: the constructor against what came before, the destructor even
// when an ASSERT leaves the test early.
struct Bar {
  ControlWindow window;
  TALVENJobBar* bar = window.add(new TALVENJobBar);
  Bar() {
    jobCancelRequested = false;
    window.showActive();
  }
  ~Bar() {
    jobCancelRequested = false;
    clearRunningToolProcess();
  }
  QToolButton* button() const { return bar->findChild<QToolButton*>(); }
  QProgressBar* progress() const { return bar->findChild<QProgressBar*>(); }
  QStringList labels() const {
    QStringList texts;
    for (const QLabel* label : bar->findChildren<QLabel*>()) texts << label->text();
    return texts;
  }
};

}  // namespace

// The text cuts the percentage towards zero and is not clamped, so 0.999 reads 99%, 1.5 reads 150%
// and -0.001 reads 0%, while the bar itself stays within 0 to 1. Infinity and NaN count as 0 in
// both. The 1e20 case has more digits than a 64-bit integer can hold.
TEST(JobBar, ShowsTheCutPercentageAndTheClampedBar) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    double prog;
    const char* eta;
    const char* text;
    double bar;  // share of the bar shown
  } cases[] = {
      {0.999, "", "99%", 0.999}, {1.0, "", "100%", 1.0},  {1.5, "", "150%", 1.0},     {-0.2, "", "-20%", 0.0},
      {0.37, "0:42", "37% \u00B7 0:42", 0.37}, {-0.001, "", "0%", 0.0}, {1e20, "", "10000000000000000000000%", 1.0},
      {inf, "", "0%", 0.0},     {-inf, "", "0%", 0.0},   {std::numeric_limits<double>::quiet_NaN(), "", "0%", 0.0},
  };
  Bar f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    f.bar->setJob(QStringLiteral("Converting"), c.prog, QString::fromUtf8(c.eta));
    EXPECT_TRUE(f.labels().contains(QString::fromUtf8(c.text)));
    // Compares shares, so the bar's scale may change as long as it stays fine enough: with steps
    // of one percent, 0.999 would miss the tolerance.
    EXPECT_NEAR(double(f.progress()->value()) / f.progress()->maximum(), c.bar, 1e-4);
  }
  EXPECT_TRUE(f.bar->isVisible());
  f.bar->setJob({}, 0.5, QStringLiteral("0:42"));
  EXPECT_FALSE(f.bar->isVisible());
  // Hidden, it takes no space: only the window's margins remain.
  EXPECT_EQ(f.window.column->sizeHint().height(), 20);
}

TEST(JobBar, CancelTerminatesTheToolOnceAndANewJobBringsTheButtonBack) {
  Bar f;
  f.bar->setJob(QStringLiteral("Converting"), 0.25, {});
  QProcess tool;
  // The tool would run for 30 seconds, so finishing within the 10 allowed below shows that the
  // cancel ended it.
  tool.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  ASSERT_TRUE(tool.waitForStarted(10000));
  // Cancelling finds the tool through this registration; without it the click would raise the flag
  // but have no process to end.
  setRunningToolProcess(static_cast<pid_t>(tool.processId()));
  EXPECT_EQ(f.button()->text(), localized(QStringLiteral("cancel")));
  EXPECT_EQ(f.button()->toolTip(), localized(QStringLiteral("job_cancel_hint")));

  LogCapture log(TALVENLogLevel::info);
  QTest::mouseClick(f.button(), Qt::LeftButton);
  EXPECT_TRUE(jobCancelRequested.load());
  ASSERT_TRUE(tool.waitForFinished(10000));
  EXPECT_EQ(tool.exitStatus(), QProcess::CrashExit);  // ended by the signal
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "Abbruch angefordert"));
  EXPECT_EQ(f.button()->text(), localized(QStringLiteral("job_cancelling")));
  EXPECT_FALSE(f.button()->isEnabled());

  // Escape does nothing more while the button is disabled.
  log.clear();
  // The key goes to the window and not to the button, since Escape works as a shortcut of the
  // whole window.
  QTest::keyClick(&f.window, Qt::Key_Escape);
  EXPECT_TRUE(log.startingWith("Abbruch").empty());

  // A status change of the job being cancelled keeps the cancelling state;
  // the next job clears the flag and its new status text brings the button back.
  f.bar->setJob(QStringLiteral("Cleaning up"), 0.3, {});
  EXPECT_FALSE(f.button()->isEnabled());
  // This has to come before the next setJob: while the flag is still raised, a new status text
  // leaves the button disabled, as just checked.
  beginJob();
  f.bar->setJob(QStringLiteral("Converting again"), 0, {});
  EXPECT_TRUE(f.button()->isEnabled());
  EXPECT_EQ(f.button()->text(), localized(QStringLiteral("cancel")));
}

TEST(JobBar, EscapeCancelsWhileTheBarShows) {
  Bar f;
  // An empty status text hides the bar, and its shortcut goes with it.
  f.bar->setJob({}, 0, {});
  QTest::keyClick(&f.window, Qt::Key_Escape);
  EXPECT_FALSE(jobCancelRequested.load());  // hidden: no shortcut
  f.bar->setJob(QStringLiteral("Importing"), 0.5, {});
  QTest::keyClick(&f.window, Qt::Key_Escape);
  EXPECT_TRUE(jobCancelRequested.load());
  EXPECT_FALSE(f.button()->isEnabled());
}

// Five presses lead from step 0 through 1, 2, 3 and 4 back to 0, and the level applied is a
// quarter of the step. The first callback stores the step and hands it back through setStep,
// without which the next press would start from the old one.
TEST(LayerStepper, PressesCycleTheLevelAndItsFillAndTooltip) {
  ControlWindow window;
  int stored = 0;
  std::vector<double> applied;
  TALVENLayerStepper* stepper = nullptr;
  const QColor tint(80, 160, 255);
  // The callbacks capture the pointer by reference, so they see the stepper although it is
  // assigned after construction.
  stepper = window.add(new TALVENLayerStepper(
      0, tint, QStringLiteral("globe"), QStringLiteral("Trails"),
      [&](int step) {
        stored = step;
        stepper->setStep(step);
      },
      [&](double level) { applied.push_back(level); }));
  window.showActive();
  EXPECT_EQ(stepper->size(), QSize(24, 24));
  const struct {
    // For a lit step the fill's alpha is 0.25 + 0.75 * level, so level 0.25 gives 0.4375. Step 0
    // has a faint white of 0.08 instead of the tint.
    double level;
    const char* tooltip;
    double fillAlpha;
  } presses[] = {{0.25, "Trails  25 %", 0.4375}, {0.5, "Trails  50 %", 0.625}, {0.75, "Trails  75 %", 0.8125},
                 {1.0, "Trails  100 %", 1.0},     {0.0, "Trails  0 %", 0.08}};
  for (const auto& p : presses) {
    SCOPED_TRACE(p.tooltip);
    QTest::mouseClick(stepper, Qt::LeftButton);
    EXPECT_EQ(applied.back(), p.level);
    EXPECT_EQ(stepper->toolTip().toStdString(), p.tooltip);
    // A corner pixel of the button shows only the fill, on the dark window.
    const QImage shot = stepper->grab().toImage();
    const QColor corner = shot.pixelColor(3, 12);
    const QColor fillColour = stored > 0 ? tint : QColor(255, 255, 255);
    const QColor back(24, 24, 30);
    // The fill mixed with the window behind it: at level 0.25 that is 80 * 0.4375 + 24 * 0.5625 =
    // 48.5. The tolerance of 3 leaves room for rounding.
    const double expectedRed = fillColour.red() * p.fillAlpha + back.red() * (1 - p.fillAlpha);
    EXPECT_NEAR(corner.red(), expectedRed, 3);
  }
  // Comparing the whole list also shows that one press applies one level, with no extra call in
  // between.
  EXPECT_EQ(applied, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 0.0}));
}

}  // namespace job_bar_test
