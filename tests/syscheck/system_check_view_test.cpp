// The system check window under QtTest, driven by typing, picking and clicks:
// the required fields, the banners, the hidden rows that keep their text, the
// start alert, the progress caption, the result block and its colours, the
// save panel and the buttons it brings, and a check that outlives its window.
// The job runs the real runner over measurements the test releases step by step.
#include "syscheck/check_survey.h"
#include "syscheck/system_check_job.h"
#include "syscheck/system_check_model.h"
#include "syscheck/system_check_view.h"

#include "core/reveal.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace system_check_view_test {

namespace {

// Operates the check window through its named child widgets and compares what it shows with what
// the model and job hold. Bench supplies measurements that block on a condition variable; a test
// raises the released step number to move the check on, and pumps events until the window has
// followed. The fixture owns the job, so it can serve several windows in turn. Dialog answers are
// queued before the click that needs them. The lookup helpers report a missing widget by its
// object name.
template <typename T>
T* part(const QWidget& view, const char* name) {
  T* found = view.findChild<T*>(QLatin1String(name));
  // A missing widget fails the test but does not stop it, so null can be returned; shown and
  // labelText check for that.
  EXPECT_TRUE(found) << name;
  return found;
}

bool shown(const QWidget& view, const char* name) {
  const QWidget* widget = part<QWidget>(view, name);
  // Asks whether the widget would be visible if the view were, so the answer depends on hidden
  // rows and not on the state of the desktop.
  return widget && widget->isVisibleTo(&view);
}

QString labelText(const QWidget& view, const char* name) {
  const QLabel* label = part<QLabel>(view, name);
  return label ? label->text() : QString();
}

// Picks a value of a picker with the arrow keys, as a user would.
void pick(QComboBox* picker, const QString& value) {
  const int target = picker->findData(value);
  // An unknown value gives -1. Without this stop the second loop would press Up at index 0 without
  // end.
  ASSERT_GE(target, 0) << value.toStdString();
  while (picker->currentIndex() < target) QTest::keyClick(picker, Qt::Key_Down);
  while (picker->currentIndex() > target) QTest::keyClick(picker, Qt::Key_Up);
}

// The check's measurements, each step waiting until the test lets it go on.
struct Bench {
  // Guards released, which the test writes and the measuring steps read from another thread.
  std::mutex lock;
  std::condition_variable wake;
  int released = 0;  // steps allowed: 1 disk, 2 feed, 3 probe
  // Set this and diskFails before starting the run that should use them; the steps read them
  // without taking the lock.
  int64_t probeVoices = 4096;
  bool diskFails = false;

  // Sets a level and does not count up: release(2) lets disk and feed pass at once, and release(0)
  // holds the next run at its disk step. The inner scope frees the lock before the waiting thread
  // is woken.
  void release(int step) {
    { const std::lock_guard hold(lock); released = step; }
    wake.notify_all();
  }
  void await(int step) {
    std::unique_lock hold(lock);
    // The condition is tested before sleeping and after each wake-up, so a release that came
    // earlier is not missed and a spurious wake-up does no harm.
    wake.wait(hold, [&] { return released >= step; });
  }

  // The first hook builds the steps, the second gives the channel count that the start alert
  // names. The lambdas keep a pointer to this Bench, so it must outlive the job.
  SystemCheckJob::Hooks hooks() {
    return {[this] {
              TALVENSystemCheckSteps steps;
              steps.facts = [] { return TALVENHardwareFacts{"Board X1", "Test OS", 8, 4, 16}; };
              steps.memoryBytes = uint64_t(16) << 30;
              steps.disk = [this](const std::function<void(double)>& progress) {
                // Half of the disk test is 0.05 + 0.2 × 0.5 = 0.15 of the whole, which the caption
                // shows as 15 %.
                progress(0.5);
                await(1);
                return TALVENDiskRead{1.5, diskFails};
              };
              steps.feed = [this](int64_t, const std::function<void(int64_t, double)>& progress) {
                progress(1024, 0.5);
                await(2);
                TALVENFeedLadder ladder;
                // The feed allows 2048 objects, so the default probe answer of 4096 leaves the
                // feed as the limit.
                ladder.best = 2048;
                ladder.reason = "ladder_maxed";
                return ladder;
              };
              steps.probe = [this](int64_t, const std::function<void(int64_t, double)>& progress) {
                progress(1024, 0.9);  // 0.5 + 0.45 × 0.9 = 0.905: the caption shows 90
                await(3);
                TALVENProbeResult probe;
                probe.voices = probeVoices;
                return probe;
              };
              return steps;
            },
            [] { return 2; }};
  }
};

class SystemCheckView_ : public ::testing::Test {
 protected:
  void SetUp() override { setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs)); }
  void TearDown() override {
    // Has to come before the wait: a step still blocked in await would keep the job running until
    // the timeout.
    bench.release(3);  // a check still waiting ends
    testenv::processEventsUntil([this] { return !job.running(); }, 10000);
    // Removed while the script member still exists, since the dialogs work on it.
    setTalvenDialogs(nullptr);
  }

  // Types the two required fields.
  static void fillRequired(const SystemCheckView& view) {
    QTest::keyClicks(part<QLineEdit>(view, "sv_company"), QStringLiteral("Klang & Raum"));
    QTest::keyClicks(part<QLineEdit>(view, "sv_contact"), QStringLiteral("eva@klang.example"));
  }

  testenv::BundleLanguage english{QStringLiteral("en")};
  ScriptedDialogs::Script dialogs;
  // Must stay above the job: members are built in order and destroyed in reverse, and the job's
  // hooks point into the bench.
  Bench bench;
  SystemCheckJob job{bench.hooks()};
};

TEST(SystemCheckSurvey, RequiredFieldsIgnoreOnlySpacesAndTabs) {
  struct Case {
    const char* company;
    const char* contact;
    bool filled;
  };
  // A lone newline counts as filled, because only spaces and tabs are ignored. Text with blanks
  // around it passes too.
  for (const Case& c : {Case{"", "a@b", false}, Case{" \t ", "a@b", false}, Case{"ACME", "\t", false},
                        Case{"ACME", "a@b", true}, Case{"\n", "a@b", true}, Case{" ACME ", " a ", true}}) {
    TALVENCheckSurvey survey;
    survey.company = QString::fromUtf8(c.company);
    survey.contact = QString::fromUtf8(c.contact);
    EXPECT_EQ(surveyRequiredFilled(survey), c.filled) << c.company << "|" << c.contact;
  }
}

TEST_F(SystemCheckView_, RunNeedsCompanyAndEmailBeyondBlanks) {
  SystemCheckView view(std::make_unique<SystemCheckModel>(job));
  view.show();
  auto* run = part<QPushButton>(view, "check_run");
  EXPECT_FALSE(run->isEnabled());
  QTest::keyClicks(part<QLineEdit>(view, "sv_company"), QStringLiteral("   "));
  QTest::keyClicks(part<QLineEdit>(view, "sv_contact"), QStringLiteral("eva@klang.example"));
  EXPECT_FALSE(run->isEnabled());
  // Tabs come in by pasting.
  QApplication::clipboard()->setText(QStringLiteral("\t"));
  QTest::keyClick(part<QLineEdit>(view, "sv_company"), Qt::Key_V, Qt::ControlModifier);
  // The model keeps the text exactly as entered; blanks are ignored just for the decision whether
  // the run may start.
  EXPECT_EQ(view.model().survey().company, QStringLiteral("   \t"));
  EXPECT_FALSE(run->isEnabled());
  QTest::keyClicks(part<QLineEdit>(view, "sv_company"), QStringLiteral("A"));
  EXPECT_TRUE(run->isEnabled());
}

TEST_F(SystemCheckView_, StorageBannerAndRowsInTheUsersWords) {
  SystemCheckView view(std::make_unique<SystemCheckModel>(job));
  view.show();
  EXPECT_FALSE(shown(view, "storageBanner"));
  auto* storage = part<QComboBox>(view, "sv_storage");
  // The order jumps back and forth in the list, so the banner has to disappear as well as appear.
  for (const char* value : {"usb", "tb5", "net1", "internal", "unknown", "tb34"}) {
    pick(storage, QString::fromLatin1(value));
    EXPECT_EQ(view.model().survey().storage, QString::fromLatin1(value));
    // The expectation comes from slowStorageValues, so a change to that list needs no change here.
    EXPECT_EQ(shown(view, "storageBanner"), slowStorageValues().contains(QString::fromLatin1(value))) << value;
  }
  EXPECT_EQ(storage->itemText(storage->findData(QStringLiteral("usb"))), QStringLiteral("USB"));

  struct Row {
    const char* picker;
    const char* row;
    const char* other;
  };
  // The third entry is an ordinary value to switch to, which must hide the free text row again.
  for (const Row& r : {Row{"sv_rig", "sv_rig_other", "7.1.4"}, Row{"sv_usecase", "sv_uc_other_txt", "live"}}) {
    SCOPED_TRACE(r.row);
    auto* picker = part<QComboBox>(view, r.picker);
    EXPECT_FALSE(shown(view, r.row));
    pick(picker, QStringLiteral("other"));
    ASSERT_TRUE(shown(view, r.row));
    QTest::keyClicks(part<QLineEdit>(view, r.row), QStringLiteral("Dome"));
    pick(picker, QString::fromLatin1(r.other));
    EXPECT_FALSE(shown(view, r.row));
    pick(picker, QStringLiteral("other"));
    // Hiding the row must not clear it: the text typed before the switch is back.
    EXPECT_EQ(part<QLineEdit>(view, r.row)->text(), QStringLiteral("Dome"));
  }
  EXPECT_EQ(view.model().survey().rigOther, QStringLiteral("Dome"));
  // Nothing here touches the target, so this is the survey's default.
  EXPECT_EQ(view.model().survey().targetObjects, QStringLiteral("1024"));
}

TEST_F(SystemCheckView_, CancelledAlertNamesTheChannelsAndChangesNothing) {
  SystemCheckView view(std::make_unique<SystemCheckModel>(job));
  view.show();
  fillRequired(view);
  // Answer 1 cancels the alert; 0 would start the check.
  dialogs.alertAnswers = {1};
  QTest::mouseClick(part<QPushButton>(view, "check_run"), Qt::LeftButton);
  ASSERT_EQ(dialogs.alertsShown.size(), 1u);
  EXPECT_TRUE(dialogs.alertsShown[0].informativeText.contains(QStringLiteral("(2 channels)")));
  EXPECT_FALSE(job.running());
  EXPECT_FALSE(shown(view, "progress"));
}

TEST_F(SystemCheckView_, WholeRunShowsProgressResultAndTheSavedReport) {
  SystemCheckView view(std::make_unique<SystemCheckModel>(job));
  view.show();
  fillRequired(view);
  const QString saved = QString::fromStdString(testenv::scratchFolder("check_view")) + QStringLiteral("/r.json");
  dialogs.alertAnswers = {0};
  // Both answers are queued before the click, because the alert is answered inside it: the job is
  // already running on the next line.
  dialogs.fileAnswers = {saved};
  QTest::mouseClick(part<QPushButton>(view, "check_run"), Qt::LeftButton);
  EXPECT_TRUE(job.running());
  EXPECT_FALSE(part<QPushButton>(view, "check_run")->isEnabled());
  // The opening phase at 0.05 is not enough; this waits for the disk step's 0.15, where the bench
  // holds.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view.model().pct() > 0.1; }, 10000));
  EXPECT_TRUE(shown(view, "progress"));
  EXPECT_EQ(labelText(view, "progressCaption"), QStringLiteral("Disk read test… (15 %)"));
  // Lets disk and feed finish together, so the check next stops in the probe at 0.905.
  bench.release(2);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view.model().pct() > 0.9; }, 10000));
  EXPECT_EQ(labelText(view, "progressCaption"), QStringLiteral("Render test: 1024 voices… (90 %)"));
  EXPECT_FALSE(shown(view, "result"));
  EXPECT_FALSE(shown(view, "check_mail"));

  bench.release(3);
  // The report's path is set once the save panel has been answered, so waiting for it covers the
  // end of the run and the saving.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view.model().jsonURL().has_value(); }, 10000));
  EXPECT_FALSE(shown(view, "progress"));
  EXPECT_TRUE(shown(view, "result"));
  EXPECT_EQ(labelText(view, "value_check_model"), QStringLiteral("Board X1"));
  EXPECT_EQ(labelText(view, "value_check_read"), QStringLiteral("1.50 GB/s"));
  EXPECT_EQ(labelText(view, "verdict"), QStringLiteral("This computer plays 2048 objects."));
  EXPECT_EQ(labelText(view, "limitedBy"), QStringLiteral("Limited by the package feed from the disk."));
  EXPECT_TRUE(shown(view, "check_reveal"));
  EXPECT_TRUE(shown(view, "check_mail"));
  EXPECT_TRUE(QFile::exists(saved));

  QStringList revealed;
  // Puts a recorder in place of the real action, so the click opens nothing. It is cleared
  // afterwards because it refers to a local list.
  revealInFinder.fill([&revealed](const QString& path) { revealed << path; });
  QTest::mouseClick(part<QPushButton>(view, "check_reveal"), Qt::LeftButton);
  EXPECT_EQ(revealed, QStringList{saved});
  revealInFinder.clear();

  // A new run hides the last result until its own arrives.
  bench.release(0);
  dialogs.alertAnswers = {0};
  dialogs.fileAnswers = {std::nullopt};
  QTest::mouseClick(part<QPushButton>(view, "check_run"), Qt::LeftButton);
  EXPECT_FALSE(shown(view, "result"));
  EXPECT_FALSE(shown(view, "check_reveal"));
  EXPECT_FALSE(shown(view, "check_mail"));
  bench.release(3);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !job.running() && dialogs.fileAnswers.empty(); }, 10000));
  // One more round of events lets the window catch up with the finished job before it is examined.
  QCoreApplication::processEvents();
  EXPECT_TRUE(shown(view, "result"));
  // Mailing needs a result but no saved file, while the reveal button needs a path.
  EXPECT_TRUE(shown(view, "check_mail"));
  EXPECT_FALSE(shown(view, "check_reveal"));  // the panel was cancelled
}

TEST_F(SystemCheckView_, VerdictColours) {
  struct Case {
    int64_t voices;
    bool diskFails;
    QColor colour;
    const char* verdict;
  };
  // The bounds are 2048 by feed and the probe's voices: 4096 leaves 2048 objects in orange, 512
  // falls below 1024 and turns red. A failed disk test is orange too, and its 0 voices are not
  // read because the probe does not run.
  for (const Case& c : {Case{4096, false, QColor(255, 149, 0), "This computer plays 2048 objects."},
                        Case{512, false, QColor(255, 59, 48), "Only 512 objects: below the guaranteed 1024."},
                        Case{0, true, QColor(255, 149, 0), "The check could not finish: the disk test failed."}}) {
    SCOPED_TRACE(c.verdict);
    SystemCheckView view(std::make_unique<SystemCheckModel>(job));
    view.show();
    fillRequired(view);
    bench.probeVoices = c.voices;
    bench.diskFails = c.diskFails;
    // Released before the click, so the run goes through without a stop.
    bench.release(3);
    dialogs.alertAnswers = {0};
    dialogs.fileAnswers = {std::nullopt};
    QTest::mouseClick(part<QPushButton>(view, "check_run"), Qt::LeftButton);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !job.running() && dialogs.fileAnswers.empty(); }, 10000));
    QCoreApplication::processEvents();
    const QLabel* verdict = part<QLabel>(view, "verdict");
    EXPECT_EQ(verdict->text(), QString::fromUtf8(c.verdict));
    EXPECT_EQ(verdict->palette().color(QPalette::WindowText), c.colour);
  }
}

TEST_F(SystemCheckView_, CheckOutlivesItsWindow) {
  // On the heap so that it can be destroyed while the check is still running.
  auto* first = new SystemCheckView(std::make_unique<SystemCheckModel>(job));
  first->show();
  fillRequired(*first);
  dialogs.alertAnswers = {0};
  const QString saved = QString::fromStdString(testenv::scratchFolder("check_view")) + QStringLiteral("/late.json");
  dialogs.fileAnswers = {saved};
  QTest::mouseClick(part<QPushButton>(*first, "check_run"), Qt::LeftButton);
  delete first;  // the window closes mid-run

  SystemCheckView second(std::make_unique<SystemCheckModel>(job));
  second.show();
  // With the fields filled, the disabled button below can be put down to the running job and not
  // to missing input.
  fillRequired(second);
  EXPECT_TRUE(shown(second, "progress"));
  EXPECT_FALSE(part<QPushButton>(second, "check_run")->isEnabled());
  bench.release(3);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return second.model().jsonURL().has_value(); }, 10000));
  // The first window's check asks for a file once, and the second window takes over that answer
  // without opening a panel of its own.
  EXPECT_EQ(dialogs.savePanelsShown.size(), 1u);
  EXPECT_EQ(*second.model().jsonURL(), saved);
  EXPECT_TRUE(shown(second, "result"));
  EXPECT_TRUE(shown(second, "check_reveal"));
}

}  // namespace

}  // namespace system_check_view_test
