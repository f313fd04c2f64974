#pragma once
// The Tools tab of the studio's content view as the pane screen tests shoot it:
// a detached project and the studio model, then a fresh view opened on the tab
// by a click, once in English and once in German. shoot(view, tab, suffix) gets
// "" or "-de" for the file names. Afterwards the language is English again and
// the tab is forgotten, as the other studio tests expect.
#include "app/headless_scene.h"
#include "app/lang.h"
#include "app/studio_model.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "mainwindow/tab_views.h"
#include "mixer/output_engine.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/pane_driver.h"
#include "support/strings_bundle.h"
#include "tools/filetools/tools_tab_view.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

// The output as the engine's first poll, a second after a start, notes it: a
// view built after this shows the warning a user sees by then, however long
// the machine took to get here.
inline void noteOutputAsAfterStart() { TALVENOutputEngine::shared().pollConfiguration(); }

template <typename Shoot>
void shootToolsTabInBothLanguages(Shoot shoot) {
  noteOutputAsAfterStart();
  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  for (const char* code : {"en", "de"}) {
    testenv::BundleLanguage language{QLatin1String(code)};
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    TALVENLang::shared().setLanguage(QLatin1String(code));
    StudioContentView view(edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(), studioContentServices(hub));
    view.resize(1280, 820);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ToolsTabView* tab = testenv::reachToolsTab(view);
    ASSERT_TRUE(tab);
    shoot(view, *tab, suffix);
    if (::testing::Test::HasFatalFailure()) break;
  }
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  studioTabViews.tools = nullptr;
  currentTab = TALVENMainTab::welcome;
}
