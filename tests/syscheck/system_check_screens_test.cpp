// The pictures of the system check window for scripts/screens.sh, in English
// and German: the survey with both banners, a running check, and a result.
#include "syscheck/system_check_job.h"
#include "syscheck/system_check_model.h"
#include "syscheck/system_check_view.h"

#include "app/scene_window.h"
#include "app/window_scene.h"
#include "core/audio_loaded.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace system_check_screens_test {

namespace {

// Drives the real check window over canned measurements and saves three pictures per language. The
// job's disk step spins on an atomic flag, which holds the check in mid-run until the running
// picture is taken; setting the flag lets it finish for the result picture. Scripted dialogs
// answer the start alert and the save panel, so no person is needed. Their answers must be queued
// before the click that starts the check.
TEST(SystemCheckScreens, Pictures) {
  ScriptedDialogs::Script dialogs;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs));
  for (const char* language : {"en", "de"}) {
    // A named local, so it lives until the end of the pass, longer than the window built below it.
    const testenv::BundleLanguage texts{QString::fromLatin1(language)};
    const QString suffix = QString::fromLatin1(language) == u"de" ? QStringLiteral("-de") : QString();
    // Declared before the job because the disk step reads it by reference; locals die in reverse
    // order, so the flag outlives the job.
    std::atomic<bool> go{false};
    SystemCheckJob job({[&go] {
                          TALVENSystemCheckSteps steps;
                          steps.facts = [] { return TALVENHardwareFacts{"Workstation W7", "Debian 13", 24, 16, 64}; };
                          steps.memoryBytes = uint64_t(64) << 30;
                          steps.readAccel = true;
                          steps.readLanes = 8;
                          steps.corePct = 40;
                          steps.disk = [&go](const std::function<void(double)>& progress) {
                            // Shows up as 0.05 + 0.2 × 0.6 = 0.17 of the whole run, enough to pass
                            // the 0.1 awaited below.
                            progress(0.6);
                            while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                            return TALVENDiskRead{3.21, false};
                          };
                          steps.feed = [](int64_t, const std::function<void(int64_t, double)>&) {
                            TALVENFeedLadder ladder;
                            ladder.best = 6144;
                            ladder.bestMs = 1420;
                            ladder.reason = "budget_at_7168";
                            return ladder;
                          };
                          steps.probe = [](int64_t, const std::function<void(int64_t, double)>&) {
                            TALVENProbeResult probe;
                            probe.voices = 5120;
                            probe.slowFrac = 0.612;
                            probe.maxBlockMS = 9;
                            return probe;
                          };
                          return steps;
                        },
                        [] { return 16; }});
    // In the program's window for "systemCheck", which fits its content.
    auto* content = new SystemCheckView(std::make_unique<SystemCheckModel>(job));
    SystemCheckView& view = *content;
    TALVENSceneWindow window(*windowScene(QStringLiteral("systemCheck")), content);
    window.show();
    const auto shot = [&window, &suffix](const QString& name) { testenv::saveScreen(window, name + suffix); };
    // The run button stays disabled until company and contact are filled.
    QTest::keyClicks(view.findChild<QLineEdit*>(QStringLiteral("sv_company")), QStringLiteral("Klangraum GmbH"));
    QTest::keyClicks(view.findChild<QLineEdit*>(QStringLiteral("sv_contact")), QStringLiteral("eva@klangraum.example"));
    auto* storage = view.findChild<QComboBox*>(QStringLiteral("sv_storage"));
    for (int i = 0; i < 3; ++i) QTest::keyClick(storage, Qt::Key_Down);  // "usb"
    // The restart banner as a process that has loaded audio shows it.
    audioLoadedSinceLaunch = true;
    // Setting the unchanged survey again prompts the window to update, since assigning the global
    // flag tells it nothing.
    view.model().setSurvey(view.model().survey());
    shot(QStringLiteral("system-check"));
    // Reset here so the running and result pictures, and the next language, start without the
    // restart banner.
    audioLoadedSinceLaunch = false;
    // Takes back the three steps down, so the slow storage banner is gone from the next pictures.
    for (int i = 0; i < 3; ++i) QTest::keyClick(storage, Qt::Key_Up);

    // Answer 0 starts the check; the empty file answer stands for a cancelled save panel, so no
    // report is written.
    dialogs.alertAnswers = {0};
    dialogs.fileAnswers = {std::nullopt};
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("check_run")), Qt::LeftButton);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return view.model().pct() > 0.1; }, 10000));
    shot(QStringLiteral("system-check-running"));
    go = true;
    // Waits for both: the job has ended and the save panel has used up its answer.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !job.running() && dialogs.fileAnswers.empty(); }, 10000));
    shot(QStringLiteral("system-check-result"));
  }
  // The installed dialogs work on the local script, so they are removed before it goes out of
  // scope.
  setTalvenDialogs(nullptr);
}

}  // namespace

}  // namespace system_check_screens_test
