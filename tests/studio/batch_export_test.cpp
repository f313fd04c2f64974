// The batch export window as the program registers it, driven by mouse and
// keys with scripted panels and jobs the test holds: the run button's count
// and when it may run, a run that shows only its job bar until every row
// arrives together, the summary, the report key and Escape; the job bar's
// cancel; a window closed during a run; and the pictures of scripts/screens.sh
// (batch-export.png, batch-export-running.png, batch-export-done.png, each with
// its -de twin).
#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/window_registry.h"
#include "core/jobs.h"
#include "core/reveal.h"
#include "export/batch/batch_export_model.h"
#include "export/batch/batch_export_view.h"
#include "export/batch/batch_result_row.h"
#include "studio/wiring.h"
#include "support/file_text.h"
#include "support/screens.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace batch_export_test {

namespace {

// What a held job does once its project may open.
struct Outcome {
  bool ok = true;
  QString note;
  // Slept after any wait for cancel, so it lengthens the job's measured time. With 0.4 the job's
  // row still reads "0s".
  double sleepSeconds = 0;
  bool untilCancel = false;  // runs until the job bar's cancel
};

// The run's projects open only as the test lets them, one by one; each job
// then ends as its row of the table says. Called on the run's thread.
struct HeldJobs {
  // Guards the counters between the test's thread and the run's. The tests fill outcomes without
  // it, so that must happen before the run starts.
  std::mutex mutex;
  std::condition_variable opened;
  // Permits for openProject: each opening waits for one and uses it up, so permits granted before
  // the run starts are not lost.
  int opensAllowed = 0;
  int jobs = 0;
  // Counted just before a job hands back its result, so the run may still have work to do when
  // this reaches the total.
  int returned = 0;
  // A job past the end of the list gets a default Outcome and succeeds at once with no note.
  std::vector<Outcome> outcomes;  // by job, from the first

  void allowOpens(int count) {
    std::lock_guard lock(mutex);
    opensAllowed += count;
    opened.notify_all();
  }
  int jobsReturned() {
    std::lock_guard lock(mutex);
    return returned;
  }

  // The lambdas hold the shared pointer by value, so the mutex and counters stay alive on the
  // run's thread even after the window or the fixture is gone.
  static TALVENBatchCallbacks callbacks(const std::shared_ptr<HeldJobs>& held) {
    TALVENBatchCallbacks c;
    c.openProject = [held](const QString&, const QString& temp) -> std::optional<TALVENBatchProject> {
      std::unique_lock lock(held->mutex);
      // Blocks the run's thread with no timeout, so a run that opens three projects needs three
      // permits. The predicate is checked before sleeping and after each wakeup.
      held->opened.wait(lock, [&] { return held->opensAllowed > 0; });
      --held->opensAllowed;
      QDir().mkpath(temp);
      return TALVENBatchProject{{}, temp, {}};
    };
    c.runJob = [held](const TALVENBatchProject&, const TALVENBatchFormat&, const QString&, bool,
                      const TALVENProgress& progress) {
      Outcome outcome;
      {
        // The lock covers only the lookup. Held through the waits below, it would block the test's
        // thread in allowOpens and jobsReturned.
        std::lock_guard lock(held->mutex);
        const auto at = static_cast<size_t>(held->jobs++);
        if (at < held->outcomes.size()) outcome = held->outcomes[at];
      }
      progress(0.5);
      // Polls the program-wide cancel flag every 10 ms, which keeps the job unfinished until the
      // job bar's cancel raises it.
      while (outcome.untilCancel && !jobCancelRequested.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::duration<double>(outcome.sleepSeconds));
      std::lock_guard lock(held->mutex);
      ++held->returned;
      // A job that waited for the cancel reports failure even with ok set, and passes its note on
      // unchanged. The "cancelled" in its row therefore does not come from the Outcome.
      return TALVENBatchJobResult{outcome.ok && !outcome.untilCancel, outcome.note};
    };
    return c;
  }
};

// One test's surroundings: a scratch folder with packages, the window registry, and the
// program-wide dialog, reveal and cancel hooks, which the constructor sets. Only one should exist
// at a time, because those hooks are shared by the whole process.
struct BatchWindow {
  QMap<QString, QString> en = testenv::readStringsBundle(QStringLiteral("en"));
  TALVENWindowRegistry windows{{{}, {}}};
  // Tests add answers here after the dialogs are installed and read the shown panels back from it,
  // so both sides work on this one object.
  ScriptedDialogs::Script script;
  // Paths the run asked to reveal. A run that ends with its window open adds the output folder
  // once.
  QStringList revealed;
  std::shared_ptr<HeldJobs> held = std::make_shared<HeldJobs>();
  QString input, output;

  explicit BatchWindow(const char* name) {
    const QString dir = QString::fromStdString(testenv::scratchFolder(std::string("batch_window/") + name));
    QDir(dir).removeRecursively();
    input = dir + QStringLiteral("/songs");
    output = dir + QStringLiteral("/delivery");
    QDir().mkpath(input);
    // The upper-case suffix must count as a package and the text file must not, which gives three
    // projects. Empty files are enough because the scripted openProject never reads them.
    for (const char* file : {"alpha.tlv", "beta.tlv", "gamma.TLV", "notes.txt"}) {
      QFile touched(input + QLatin1Char('/') + QLatin1String(file));
      EXPECT_TRUE(touched.open(QIODevice::WriteOnly));
    }
    // The flag is global, so a value left by an earlier test would end an untilCancel job
    // immediately.
    jobCancelRequested = false;
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    revealInFinder.fill([this](const QString& path) { revealed << path; });
    registerBatchExportWindow(windows);
  }
  ~BatchWindow() {
    // The hook captures this, and windows is declared before script and revealed, so it is
    // destroyed after them. Unhooking here, before any member goes, keeps a late window teardown
    // from reaching dead members.
    revealInFinder.clear();
    setTalvenDialogs(nullptr);
    // Holds for the cancel test too: the flag raised by the job bar must be down again once the
    // run is over.
    EXPECT_FALSE(jobCancelRequested.load());
  }
  BatchWindow(const BatchWindow&) = delete;
  BatchWindow& operator=(const BatchWindow&) = delete;

  // Returns null if the window does not open, does not become active or holds another view, so
  // callers assert the result. Waiting for activation matters for the key presses sent later. The
  // scripted jobs are put in here, before any run can start.
  BatchExportView* open() {
    TALVENSceneWindow* shown = windows.open(QStringLiteral("batchExport"));
    if (!shown || !QTest::qWaitForWindowActive(shown)) return nullptr;
    auto* view = qobject_cast<BatchExportView*>(shown->content());
    if (view) view->model().setJobs(HeldJobs::callbacks(held));
    return view;
  }
  TALVENSceneWindow* window() const { return windows.window(QStringLiteral("batchExport")); }

  // Both folders chosen through their buttons.
  void pickFolders(BatchExportView& view) {
    // The answers are used in order, so the input folder must be clicked first.
    script.folderAnswers = {input, output};
    QTest::mouseClick(&button(view, "batch_pick_in"), Qt::LeftButton);
    QTest::mouseClick(&button(view, "batch_pick_out"), Qt::LeftButton);
  }

  static QPushButton& button(const BatchExportView& view, const char* name) {
    auto* found = view.findChild<QPushButton*>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return *found;
  }
  static QLabel& label(const BatchExportView& view, const QString& name) {
    auto* found = view.findChild<QLabel*>(name);
    EXPECT_TRUE(found) << name.toStdString();
    return *found;
  }
  static QCheckBox& toggle(const BatchExportView& view, const QString& key) {
    auto* found = view.findChild<QCheckBox*>(QStringLiteral("format_") + key);
    EXPECT_TRUE(found) << key.toStdString();
    return *found;
  }
  // A click on the toggle's box.
  static void flip(QCheckBox& box) {
    // A plain mouseClick aims at the widget's centre, which in a check box stretched wide can miss
    // the part that toggles. The style is asked where the box itself is drawn.
    QStyleOptionButton option;
    option.initFrom(&box);
    QTest::mouseClick(&box, Qt::LeftButton, {},
                      box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box).center());
  }
  // isVisibleTo asks whether the widget would show if the view did, so the answer does not depend
  // on the state of the view's own window.
  static bool shown(const QWidget& widget, const BatchExportView& view) { return widget.isVisibleTo(&view); }
  static QString jobBarText(const BatchExportView& view) {
    const auto* bar = view.findChild<TALVENJobBar*>();
    // A hidden or absent bar gives an empty string, which the tests read as no job in progress.
    if (!bar || !bar->isVisibleTo(&view)) return {};
    return bar->findChildren<QLabel*>().first()->text();
  }
  // Every row's parts as "mark project format seconds note".
  static QStringList rowTexts(const BatchExportView& view) {
    // Rows come in child order, so comparing the whole list also checks the order of the jobs. An
    // empty part keeps its separator: a success without a note ends in a bar, as in
    // "checkmark.circle|alpha|ADM|0s|".
    QStringList rows;
    for (const BatchResultRow* row : view.findChildren<BatchResultRow*>()) {
      QStringList parts{row->findChild<QLabel*>(QStringLiteral("mark"))->property("symbol").toString()};
      for (const char* part : {"project", "format", "seconds", "note"})
        parts << row->findChild<QLabel*>(QLatin1String(part))->text();
      rows << parts.join(QLatin1Char('|'));
    }
    return rows;
  }
  QString runLabel(int jobs) const { return en["batch_go"] + QStringLiteral(" (%1)").arg(jobs); }
  QString running(int job, int total, const char* project, const char* key) const {
    // The numbers fill the lowest place markers one after the other. The two strings go in with a
    // single call, so a marker inside a name would not be replaced in turn.
    return QString(en["batch_running"]).arg(job).arg(total).arg(QLatin1String(project), QLatin1String(key));
  }
};

}  // namespace

TEST(BatchExportWindow, TheRunButtonCountsProjectsTimesFormatsAndNeedsAllThree) {
  BatchWindow batch("count");
  // Set before the window opens, so that its texts come from the same language as batch.en.
  testenv::BundleLanguage english{QStringLiteral("en")};
  BatchExportView* view = batch.open();
  ASSERT_TRUE(view);
  EXPECT_EQ(batch.window()->windowTitle(), batch.en["batch_title"]);
  EXPECT_GE(view->minimumWidth(), 620);
  EXPECT_GE(view->minimumHeight(), 480);
  EXPECT_EQ(BatchWindow::label(*view, QStringLiteral("hubTitle")).text(), batch.en["batch_title"].toUpper());
  const QStringList keys{"adm", "iamf", "mch", "stereo", "bin", "ambi", "iab", "tlvd"};
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    QCheckBox& box = BatchWindow::toggle(*view, key);
    EXPECT_EQ(box.text(), batch.en[QStringLiteral("exp_") + key]);
    // A key missing from the bundle reads as an empty string, which could equal an empty label in
    // the check above.
    EXPECT_FALSE(box.text().isEmpty());
    EXPECT_EQ(box.isChecked(), key == "adm" || key == "iamf" || key == "bin");
  }
  QPushButton& run = BatchWindow::button(*view, "run");
  QLabel& inName = BatchWindow::label(*view, QStringLiteral("batch_pick_in_name"));
  QLabel& found = BatchWindow::label(*view, QStringLiteral("found"));
  EXPECT_EQ(inName.text(), batch.en["batch_none"]);
  EXPECT_FALSE(BatchWindow::shown(found, *view));
  // No input folder means 0 projects times 3 picked formats.
  EXPECT_EQ(run.text(), batch.runLabel(0));
  EXPECT_FALSE(run.isEnabled());

  // Three packages and the default picks, but no output folder yet.
  batch.script.folderAnswers = {batch.input};
  QTest::mouseClick(&BatchWindow::button(*view, "batch_pick_in"), Qt::LeftButton);
  EXPECT_EQ(inName.text(), QStringLiteral("songs"));
  EXPECT_TRUE(BatchWindow::shown(found, *view));
  EXPECT_EQ(found.text(), QString(batch.en["batch_found"]).arg(3));
  // 3 projects times the 3 default formats gives 9, but the count alone does not enable the
  // button.
  EXPECT_EQ(run.text(), batch.runLabel(9));
  EXPECT_FALSE(run.isEnabled());
  // A cancelled panel changes nothing.
  batch.script.folderAnswers = {std::nullopt};
  QTest::mouseClick(&BatchWindow::button(*view, "batch_pick_out"), Qt::LeftButton);
  EXPECT_EQ(BatchWindow::label(*view, QStringLiteral("batch_pick_out_name")).text(), batch.en["batch_none"]);
  EXPECT_FALSE(run.isEnabled());
  batch.script.folderAnswers = {batch.output};
  QTest::mouseClick(&BatchWindow::button(*view, "batch_pick_out"), Qt::LeftButton);
  EXPECT_EQ(BatchWindow::label(*view, QStringLiteral("batch_pick_out_name")).text(), QStringLiteral("delivery"));
  EXPECT_TRUE(run.isEnabled());

  // Every format off, then one on.
  for (const char* key : {"adm", "iamf", "bin"}) BatchWindow::flip(BatchWindow::toggle(*view, QLatin1String(key)));
  EXPECT_EQ(run.text(), batch.runLabel(0));
  EXPECT_FALSE(run.isEnabled());
  BatchWindow::flip(BatchWindow::toggle(*view, QStringLiteral("tlvd")));
  EXPECT_TRUE(view->model().isPicked(QStringLiteral("tlvd")));
  // 3 projects times 1 format. The folders chosen earlier still count, so the button comes back
  // without another pick.
  EXPECT_EQ(run.text(), batch.runLabel(3));
  EXPECT_TRUE(run.isEnabled());
}

TEST(BatchExportWindow, ARunShowsItsJobBarThenEveryRowTheSummaryAndTheReport) {
  BatchWindow batch("run");
  testenv::BundleLanguage english{QStringLiteral("en")};
  BatchExportView* view = batch.open();
  ASSERT_TRUE(view);
  batch.pickFolders(*view);
  // Leaves ADM alone, so each project is exactly one job and one permit lets exactly one job
  // through.
  for (const char* key : {"iamf", "bin"}) BatchWindow::flip(BatchWindow::toggle(*view, QLatin1String(key)));
  // Alpha succeeds, beta fails with a note, gamma succeeds slowly. No project waits after gamma to
  // keep its text on the job bar, so the 0.4 s sleep gives the loop below time to see it.
  batch.held->outcomes = {{}, {false, QStringLiteral("write failed")}, {true, {}, 0.4}};

  QTest::keyClick(batch.window(), Qt::Key_Return);
  // No permit has been granted yet, so the run is stuck at its first project and the checks that
  // follow cannot race with its progress.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view->model().running(); }));
  // Only the job bar, with the run's first text; nothing that changes the run works.
  EXPECT_EQ(BatchWindow::jobBarText(*view), batch.en["batch_go"]);
  EXPECT_FALSE(BatchWindow::shown(*view->findChild<QScrollArea*>(QStringLiteral("rows")), *view));
  EXPECT_FALSE(BatchWindow::shown(BatchWindow::button(*view, "json"), *view));
  for (const char* name : {"batch_pick_in", "batch_pick_out", "close", "run"})
    EXPECT_FALSE(BatchWindow::button(*view, name).isEnabled()) << name;
  EXPECT_FALSE(BatchWindow::toggle(*view, QStringLiteral("adm")).isEnabled());
  // (Escape now belongs to the job bar's cancel.)
  batch.window()->close();
  // Lets any queued reaction to the close request happen before the window is checked.
  QCoreApplication::processEvents();
  ASSERT_TRUE(batch.window());
  EXPECT_TRUE(batch.window()->isVisible());
  EXPECT_TRUE(view->model().running());

  // Each job's text in turn while the next project waits.
  const char* projects[] = {"alpha", "beta", "gamma"};
  for (int job = 1; job <= 3; ++job) {
    batch.held->allowOpens(1);
    const QString text = batch.running(job, 3, projects[job - 1], "ADM");
    ASSERT_TRUE(testenv::processEventsUntil([&] { return BatchWindow::jobBarText(*view) == text; }))
        << BatchWindow::jobBarText(*view).toStdString();
    // Skipped for the last job, because the run may already have ended and filled in the rows by
    // then.
    if (job < 3) {
      EXPECT_TRUE(BatchWindow::rowTexts(*view).isEmpty());
    }
  }
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !view->model().running(); }));

  EXPECT_EQ(BatchWindow::rowTexts(*view), (QStringList{"checkmark.circle|alpha|ADM|0s|",
                                                       "xmark.circle|beta|ADM|0s|write failed",
                                                       "checkmark.circle|gamma|ADM|0s|"}));
  // The folder is revealed once, although one of the jobs failed.
  EXPECT_EQ(batch.revealed, QStringList{batch.output});
  EXPECT_EQ(BatchWindow::jobBarText(*view), QString());
  EXPECT_EQ(view->model().prog(), 1.0);
  QLabel& done = BatchWindow::label(*view, QStringLiteral("done"));
  EXPECT_TRUE(BatchWindow::shown(done, *view));
  EXPECT_EQ(done.text(), QString(batch.en["batch_done"]).arg(2).arg(3));
  // Two of three succeeded, and a single failure is enough for the warning colour.
  EXPECT_EQ(done.palette().color(QPalette::WindowText), themeColor(QStringLiteral("warn")));
  EXPECT_TRUE(BatchWindow::shown(BatchWindow::button(*view, "json"), *view));
  EXPECT_TRUE(BatchWindow::button(*view, "run").isEnabled());

  // Ctrl+S in this window: the report through the save panel.
  const QString report = batch.output + QStringLiteral("/report.json");
  batch.script.fileAnswers = {report};
  QTest::keyClick(batch.window(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(batch.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(batch.script.savePanelsShown[0].proposedName, QStringLiteral("talven_batch.json"));
  EXPECT_NE(readFile(report.toStdString()).find("\"failed\": 1"), std::string::npos);

  // A new input folder drops the rows; one without packages cannot run.
  batch.script.folderAnswers = {batch.output};
  QTest::mouseClick(&BatchWindow::button(*view, "batch_pick_in"), Qt::LeftButton);
  EXPECT_TRUE(BatchWindow::rowTexts(*view).isEmpty());
  EXPECT_FALSE(BatchWindow::shown(BatchWindow::label(*view, QStringLiteral("found")), *view));
  EXPECT_FALSE(BatchWindow::shown(BatchWindow::label(*view, QStringLiteral("done")), *view));
  EXPECT_FALSE(BatchWindow::button(*view, "run").isEnabled());

  // Escape closes the idle window.
  QTest::keyClick(batch.window(), Qt::Key_Escape);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return batch.window() == nullptr; }));
}

TEST(BatchExportWindow, TheJobBarsCancelTurnsTheRemainingJobsIntoCancelledRows) {
  BatchWindow batch("cancel");
  testenv::BundleLanguage english{QStringLiteral("en")};
  BatchExportView* view = batch.open();
  ASSERT_TRUE(view);
  batch.pickFolders(*view);
  // ADM and BIN remain: 3 projects times 2 formats makes 6 jobs.
  BatchWindow::flip(BatchWindow::toggle(*view, QStringLiteral("iamf")));
  // Only the first job waits for the cancel. The other five would succeed if they ran, so their
  // cancelled rows show that they did not.
  batch.held->outcomes = {{true, {}, 0, true}};
  // All permits are given ahead, so the run can be held only by its first job and never by an
  // opening.
  batch.held->allowOpens(3);
  QTest::mouseClick(&BatchWindow::button(*view, "run"), Qt::LeftButton);
  const QString first = batch.running(1, 6, "alpha", "ADM");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return BatchWindow::jobBarText(*view) == first; }));

  QTest::mouseClick(view->findChild<TALVENJobBar*>()->findChild<QToolButton*>(), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !view->model().running(); }));
  const QStringList rows = BatchWindow::rowTexts(*view);
  ASSERT_EQ(rows.size(), 6);
  // The first job did run, so its row carries a duration that varies. Only the text on either side
  // of it is compared.
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("xmark.circle|alpha|ADM|"))) << rows[0].toStdString();
  EXPECT_TRUE(rows[0].endsWith(QStringLiteral("s|cancelled"))) << rows[0].toStdString();
  // Jobs that never started have an empty seconds part, hence the two bars in a row.
  EXPECT_EQ(rows.mid(1), (QStringList{"xmark.circle|alpha|BIN||cancelled", "xmark.circle|beta|ADM||cancelled",
                                      "xmark.circle|beta|BIN||cancelled", "xmark.circle|gamma|ADM||cancelled",
                                      "xmark.circle|gamma|BIN||cancelled"}));
  EXPECT_EQ(BatchWindow::label(*view, QStringLiteral("done")).text(), QString(batch.en["batch_done"]).arg(0).arg(6));
  EXPECT_EQ(batch.revealed, QStringList{batch.output});
}

TEST(BatchExportWindow, ARunWhoseWindowWasDestroyedEndsWithoutIt) {
  BatchWindow batch("gone");
  BatchExportView* view = batch.open();
  ASSERT_TRUE(view);
  batch.pickFolders(*view);
  QTest::mouseClick(&BatchWindow::button(*view, "run"), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view->model().running(); }));
  // The run is still waiting for its first project here. The view goes with its window, so from
  // now on the test may look only at held.
  delete batch.window();
  batch.held->allowOpens(3);
  // 3 projects times the 3 default formats. The count is kept by the held jobs because the model
  // can no longer be asked.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return batch.held->jobsReturned() == 9; }));
  QTest::qWait(200);  // the run's last updates reach no window
  EXPECT_TRUE(batch.revealed.isEmpty());
}

TEST(BatchExportWindow, DurationsAreWholeSecondsOnlyForJobsThatRan) {
  // Zero stands for a job that never ran and gives no text. Other values round to the nearest
  // second: 0.4 to "0s", 0.51 to "1s", 12.6 to "13s".
  const std::pair<double, const char*> table[] = {{0, ""}, {0.4, "0s"}, {0.51, "1s"}, {12.6, "13s"}};
  for (const auto& [seconds, text] : table) EXPECT_EQ(BatchResultRow::secondsText(seconds), QLatin1String(text));
}

TEST(BatchExportScreens, Pictures) {
  for (const char* code : {"en", "de"}) {
    SCOPED_TRACE(code);
    testenv::BundleLanguage language{QLatin1String(code)};
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    BatchWindow batch(code);
    BatchExportView* view = batch.open();
    ASSERT_TRUE(view);
    TALVENSceneWindow& window = *batch.window();
    // A fixed size gives the pictures of both languages the same dimensions.
    window.resize(720, 640);
    batch.pickFolders(*view);
    QTest::qWait(100);  // the grid takes its columns at the new width
    testenv::saveScreen(window, QStringLiteral("batch-export") + suffix);

    BatchWindow::flip(BatchWindow::toggle(*view, QStringLiteral("iamf")));
    // Jobs go project by project with two formats each, so the fourth entry is beta's BIN job.
    batch.held->outcomes = {{}, {}, {}, {false, QStringLiteral("could not write the file")}, {}, {}};
    QTest::mouseClick(&BatchWindow::button(*view, "run"), Qt::LeftButton);
    // The first project's two jobs done, the second project waiting.
    batch.held->allowOpens(1);
    // Two of six jobs are done at 2/6, and the small slack absorbs floating-point rounding. The
    // run then waits for its second permit, so the picture is taken of a state that holds still.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return view->model().prog() >= 2.0 / 6 - 1e-9; }));
    testenv::saveScreen(window, QStringLiteral("batch-export-running") + suffix);

    batch.held->allowOpens(2);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !view->model().running(); }));
    QTest::qWait(100);  // the rows take their places
    testenv::saveScreen(window, QStringLiteral("batch-export-done") + suffix);
    // The run is over, so the window accepts the close. The next language starts with a fresh
    // fixture and window.
    window.close();
  }
}

}  // namespace batch_export_test
