// The system check window as the program registers it: the Help menu opens
// "systemCheck" fresh; an audio file imported in this process raises the
// restart banner and keeps the run off; and (slow) a whole check of the
// running program on the JACK test server ends with a verdict and its report.
#include "program_fixture.h"
#include "support/jack_test_server.h"
#include "support/scripted_dialogs.h"
#include "syscheck/check_files.h"
#include "syscheck/check_survey.h"
#include "syscheck/system_check_job.h"
#include "syscheck/system_check_model.h"
#include "syscheck/system_check_view.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace system_check_wiring_test {

namespace {

SystemCheckView* openCheckWindow(RunningStudio& program) {
  QAction* item = nullptr;
  const QString title = talvenLocalized(QStringLiteral("check_title")) + QStringLiteral("…");
  for (QAction* menu : program.app().menuBar()->actions())
    if (menu->menu())
      for (QAction* entry : menu->menu()->actions())
        if (entry->text() == title) item = entry;
  EXPECT_TRUE(item);
  if (!item) return nullptr;
  item->trigger();
  TALVENSceneWindow* window = program.app().windows().window(QStringLiteral("systemCheck"));
  EXPECT_TRUE(window && QTest::qWaitForWindowExposed(window));
  return window ? qobject_cast<SystemCheckView*>(window->content()) : nullptr;
}

TEST(SystemCheckWiring, TheHelpMenuOpensAFreshWindow) {
  RunningStudio program;
  SystemCheckView* view = openCheckWindow(program);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->width(), 520);
  EXPECT_FALSE(view->model().running());
  EXPECT_FALSE(view->model().res());
  EXPECT_EQ(view->model().survey().rig, QStringLiteral("9.1.6"));
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("restartBanner"))->isVisibleTo(view));
}

TEST(SystemCheckWiring, AnImportedFileAsksForARestart) {
  RunningStudio program;
  program.edit().importAudioFile(RunningStudio::toneFile("tone", 1.0, 440));
  SystemCheckView* view = openCheckWindow(program);
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("restartBanner"))->isVisibleTo(view));
  QTest::keyClicks(view->findChild<QLineEdit*>(QStringLiteral("sv_company")), QStringLiteral("ACME"));
  QTest::keyClicks(view->findChild<QLineEdit*>(QStringLiteral("sv_contact")), QStringLiteral("a@acme.example"));
  EXPECT_FALSE(view->findChild<QPushButton*>(QStringLiteral("check_run"))->isEnabled());
}

// The program's own measurements on the JACK test server, its render probe on
// the shared mixer and output included; only the disk and the package reader
// are measured with a few megabytes instead of gigabytes, in the check's own
// folder, which the check leaves empty.
TEST(SystemCheckSlow, AWholeCheckOfTheRunningProgramEndsWithAVerdict) {
  testenv::PrivateJackServer server(48000);
  ASSERT_TRUE(server.running());
  RunningStudio program;
  SystemCheckJob::Hooks hooks = systemCheckHooks();
  hooks.steps = [running = hooks.steps] {
    TALVENSystemCheckSteps steps = running();
    steps.disk = [](const std::function<void(double)>& progress) {
      TALVENDiskCheckSetup small;
      small.chunkBytes = int64_t(4) << 20;
      return diskReadTest(progress, 0.016, small);
    };
    steps.feed = [](int64_t cap, const std::function<void(int64_t, double)>& progress) {
      return feedLadder(std::min<int64_t>(cap, 2048), progress, 0.25, {});
    };
    return steps;
  };
  SystemCheckJob job(hooks);
  ScriptedDialogs::Script script;
  const QString saved = QString::fromStdString(testenv::scratchFolder("system_check")) + QStringLiteral("/r.json");
  script.alertAnswers = {0};
  script.fileAnswers = {saved};
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  TALVENCheckSurvey survey;
  survey.company = QStringLiteral("ACME");
  survey.contact = QStringLiteral("a@acme.example");
  ASSERT_TRUE(job.start(survey));
  ASSERT_TRUE(testenv::processEventsUntil([&job] { return !job.running(); }, 10 * 60'000));
  setTalvenDialogs(nullptr);

  const TALVENCheckResult& result = *job.res();
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.verdict == "PASS_1024" || result.verdict == "BELOW_1024") << result.verdict;
  // The render probe ran on the program's mixer and output: it rendered, or a
  // busy machine stopped it at its first step for a measured reason.
  const bool measured = result.byRender > 0 || result.probeReason.rfind("overrun_at_", 0) == 0 ||
                        result.probeReason.rfind("dropped_blocks_at_", 0) == 0 ||
                        result.probeReason.rfind("load_at_", 0) == 0;
  EXPECT_TRUE(measured) << result.probeReason;
  ASSERT_TRUE(job.jsonURL() && *job.jsonURL() == saved);
  EXPECT_EQ(testenv::commandOutput("jq -r .measured.verdict '" + saved.toStdString() + "'"), result.verdict + "\n");
  EXPECT_TRUE(QDir(QString::fromStdString(*systemCheckFolder())).isEmpty());
  QFile::remove(saved);
}

}  // namespace

}  // namespace system_check_wiring_test
