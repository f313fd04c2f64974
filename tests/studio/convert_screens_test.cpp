// The main window on the Convert tab, for scripts/screens.sh:
// main-convert-transform.png (the tab as entered), main-convert-empty.png (its
// conversion pane with no source yet), main-convert-convert.png
// (five stems and an output folder chosen), main-convert-results.png (their
// run done, one of them no audio) and main-convert-info.png (the overview
// page), each with its -de twin.
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "mainwindow/tab_views.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/screens.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "syscheck/convert_hub_model.h"
#include "syscheck/convert_tab_view.h"
#include "tools/filetools/tools_pane_button.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <fstream>

namespace convert_screens_test {

// Photographs one tab in five states per language by driving the real main window with clicks and
// keys, while scripted dialogs answer the file and folder pickers. The source files and the edit
// project are made once and shared by both passes; the monitor, model and window are built anew in
// each, so the second language starts with an empty pane. Each picture depends on the steps before
// it, and the wiring and dialogs are process-wide, so they are taken down at the end.
TEST(ConvertScreens, Pictures) {
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  wireConvertTab();
  const QString root = QString::fromStdString(testenv::scratchFolder("convert_screens"));
  // Clears what an earlier run left, converted files included; the mkpath below creates the root
  // again along with its subfolder.
  QDir(root).removeRecursively();
  const QString in = root + QStringLiteral("/Session stems");
  QDir().mkpath(in);
  QStringList stems;
  // The formats differ so that the results show more than one action: with the pane's starting
  // target of 48 kHz / 24-bit, "Bass DI" already matches and is copied, while "Piano" at 16-bit
  // has to be converted.
  const struct {
    const char* name;
    const char* format;
  } takes[] = {{"Bass DI", "-r 48000 -b 24"},
               {"Drums overhead left and right, room mics blended", "-r 44100 -b 24"},
               {"Lead vocal", "-r 96000 -b 32 -e floating-point"},
               {"Piano", "-r 48000 -b 16"}};
  for (const auto& take : takes) {
    stems << in + QLatin1Char('/') + QLatin1String(take.name) + QStringLiteral(".wav");
    ASSERT_EQ(testenv::run(std::string("sox -n ") + take.format + " '" + stems.back().toStdString() +
                           "' synth 2 sine 220 gain -12"),
              0);
  }
  stems << in + QStringLiteral("/Notes.wav");
  // Plain text under a .wav name gives the failed row; the temporary stream closes at the end of
  // this statement, so the file is complete before the run.
  std::ofstream(stems.back().toStdString()) << "no audio";

  auto edit = std::make_unique<EditProject>(makeDetachedEditContext());
  for (const char* code : {"en", "de"}) {
    // Set before the window is built, and in force until the end of this pass.
    testenv::BundleLanguage language{QLatin1String(code)};
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    HeadlessSpaceMonitor monitor;
    std::unique_ptr<StudioModel> model = makeStudioModel(edit->context(), monitor);
    StudioContentView main(*edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(), studioContentServices(monitor));
    main.resize(1200, 800);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::mouseClick(main.tabBar().tabButton(TALVENMainTab::convert), Qt::LeftButton);
    auto* tab = qobject_cast<ConvertTabView*>(main.content());
    ASSERT_TRUE(tab);
    testenv::saveScreen(main, QStringLiteral("main-convert-transform") + suffix);

    QTest::keyClick(&main, Qt::Key_2, Qt::ControlModifier);
    testenv::saveScreen(main, QStringLiteral("main-convert-empty") + suffix);
    // Queued before the click, because the picker takes its answer while the click is being
    // handled.
    script.multiFileAnswers.push_back(stems);
    QTest::mouseClick(tab->paneView()->findChild<QPushButton*>(QStringLiteral("convh_pick_files")), Qt::LeftButton);
    // One folder per language, "Converted en" and "Converted de", so the second run meets no files
    // from the first.
    const QString out = root + QStringLiteral("/Converted ") + QLatin1String(code);
    QDir().mkpath(out);
    script.folderAnswers.push_back(out);
    QTest::mouseClick(tab->paneView()->findChild<QPushButton*>(QStringLiteral("convh_pick_out")), Qt::LeftButton);
    testenv::saveScreen(main, QStringLiteral("main-convert-convert") + suffix);

    QTest::keyClick(&main, Qt::Key_Return, Qt::ControlModifier);
    // The key click has already set the running state when it returns, so this waits for the end
    // of the run.
    ASSERT_TRUE(testenv::processEventsUntil([tab] { return !tab->model().running(); }));
    testenv::saveScreen(main, QStringLiteral("main-convert-results") + suffix);

    QTest::keyClick(&main, Qt::Key_5, Qt::ControlModifier);
    testenv::saveScreen(main, QStringLiteral("main-convert-info") + suffix);
    main.close();
  }
  // These globals outlive the test and would otherwise carry over into later tests of the same
  // process.
  studioTabViews.convert = nullptr;
  convertTabBuilders = {};
  currentTab = TALVENMainTab::welcome;
  setTalvenDialogs(nullptr);
}

}  // namespace convert_screens_test
