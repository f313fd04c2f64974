// The pictures of scripts/screens.sh for the import hub and the format bridge,
// in English and German: importHub.png (the cards), importHub-iab-busy.png
// (the bitstream import waiting on a pipe, its job bar showing),
// main-convert-formats.png (the Convert tab on its formats pane) and
// main-convert-formats-status.png (a pair not built, converted).
#include "app/headless_scene.h"
#include "app/hub_card.h"
#include "app/studio_model.h"
#include "app/window_registry.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/scripted_dialogs.h"
#include "engine/speaker_rig.h"
#include "export/format_bridge_model.h"
#include "export/format_bridge_view.h"
#include "import/hub/import_hub_model.h"
#include "import/hub/import_hub_view.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "mainwindow/tab_views.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "iab_stream_fixture.h"
#include "support/screens.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "syscheck/convert_tab_view.h"
#include "tools/filetools/tools_pane_button.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>

namespace import_screens_test {

namespace {

// Empties and recreates the named folder on each call, so files left by an earlier round or run
// cannot show up in a picture. "bridge-in" and "bridge-out" are asked for once per language and
// need this.
QString fresh(const QString& name) {
  const QString path = QString::fromStdString(testenv::scratchFolder("import_screens")) + QLatin1Char('/') + name;
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

}  // namespace

TEST(ImportScreens, Pictures) {
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  wireConvertTab();
  // The registry below holds a callback that reads this pointer by reference, so the project is
  // declared first and is destroyed after the registry.
  auto edit = std::make_unique<EditProject>(makeDetachedEditContext());
  TALVENWindowRegistry windows{{[&edit] { return edit.get(); }, {}}};
  registerImportHubWindow(windows);
  const QString stream = QString::fromStdString(writtenIABStream("Film.iab"));

  for (const char* code : {"en", "de"}) {
    testenv::BundleLanguage language{QLatin1String(code)};
    // English pictures keep the plain name and German ones get "-de", as in importHub and
    // importHub-de.
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();

    TALVENSceneWindow* window = windows.open(QStringLiteral("importHub"));
    ASSERT_TRUE(window);
    window->resize(760, 720);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* hub = qobject_cast<ImportHubView*>(window->content());
    ASSERT_TRUE(hub);
    testenv::saveScreen(*window, QStringLiteral("importHub") + suffix);

    // A pipe in place of the bed's first file holds the extraction, and the job, busy.
    const QString folder = fresh(QStringLiteral("busy-") + QLatin1String(code));
    // mkfifo does not create parent folders, so "tracks" has to exist first.
    QDir().mkpath(folder + QStringLiteral("/tracks"));
    const std::string pipe = (folder + QStringLiteral("/tracks/obj_3.wav")).toStdString();
    // Opening a named pipe for writing blocks until some process opens it for reading. That stops
    // the import at a known point for as long as the picture needs.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    script.fileAnswers.push_back(stream);
    // Assigned, not appended, so each language round begins with exactly these two alert answers.
    // The file and folder answers are queued before the click too, because the click starts the
    // dialogs.
    script.alertAnswers = {0, 1};
    script.folderAnswers.push_back(folder);
    // The card is chosen by position, the ninth in the hub. Inserting or reordering cards before
    // it would start a different import here.
    hub->cards()[8]->click();
    // Progress above zero shows that the job is under way, so the picture is not taken before the
    // bar has something to show.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return hub->model().iabProg() > 0; }));
    testenv::saveScreen(*window, QStringLiteral("importHub-iab-busy") + suffix);
    // Opening the read end releases the blocked writer. O_NONBLOCK lets this open, and the reads
    // below, return at once instead of stalling the thread that also has to run the event loop.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    char sink[65536];
    ASSERT_TRUE(testenv::processEventsUntil([&] {
      // A pipe holds only a limited amount, so it must be emptied again and again or the writer
      // would block once more. The loop ends when read gives 0 (no writer) or -1 (nothing there
      // yet), and events are processed before the next pass.
      while (::read(reader, sink, sizeof sink) > 0) {
      }
      return !hub->model().busyIAB();
    }));
    ::close(reader);
    window->close();
    // Carries out pending deleteLater calls now, so nothing waiting for deletion lives on into the
    // main window's pictures or the next round's hub.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The main window on the Convert tab's formats pane.
    HeadlessSpaceMonitor monitor;
    // The monitor, the model and the view are declared in this order so that the view is destroyed
    // first, while what it refers to still exists.
    std::unique_ptr<StudioModel> model = makeStudioModel(edit->context(), monitor);
    StudioContentView main(*edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(), studioContentServices(monitor));
    main.resize(1200, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::mouseClick(main.tabBar().tabButton(TALVENMainTab::convert), Qt::LeftButton);
    auto* host = qobject_cast<ConvertTabView*>(main.content());
    ASSERT_TRUE(host);
    QTest::mouseClick(host->button(QStringLiteral("formats")), Qt::LeftButton);
    auto* bridge = qobject_cast<FormatBridgeView*>(host->paneView());
    ASSERT_TRUE(bridge);
    testenv::saveScreen(main, QStringLiteral("main-convert-formats") + suffix);

    // The folder has just been emptied and nothing is written to it, so the source picked below is
    // a path without a file behind it.
    const QString in = fresh(QStringLiteral("bridge-in"));
    script.fileAnswers.push_back(in + QStringLiteral("/Concert mix.wav"));
    QTest::mouseClick(&bridge->pickSourceButton(), Qt::LeftButton);
    script.folderAnswers.push_back(fresh(QStringLiteral("bridge-out")));
    QTest::mouseClick(&bridge->pickOutputButton(), Qt::LeftButton);
    QTest::mouseClick(&bridge->convertButton(), Qt::LeftButton);
    // This also holds at once if the conversion ends without a job ever running, so it does not
    // depend on catching the running state.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !bridge->model().running(); }));
    testenv::saveScreen(main, QStringLiteral("main-convert-formats-status") + suffix);
    // The current tab is global and outlives this round's window. Without the reset the German
    // round would not begin from the welcome tab.
    currentTab = TALVENMainTab::welcome;
  }
  // These hooks are global as well. The dialogs must go before the local script they read from
  // does.
  studioTabViews.convert = nullptr;
  setTalvenDialogs(nullptr);
}

}  // namespace import_screens_test
