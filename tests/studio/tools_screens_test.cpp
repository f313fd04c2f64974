// The pictures of scripts/screens.sh for the Tools tab and the overview
// pages, in English and German: main-tools.png (the tab as it is entered),
// tools-info.png (its overview page), tools-rig-preview.png (the rig's page,
// its button selected) and convert-info.png (the Convert tab's overview).
#include "app/headless_scene.h"
#include "app/lang.h"
#include "app/studio_model.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "export/convert_tab_host.h"
#include "inspector/inspector_rows.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "mainwindow/tab_views.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/screens.h"
#include "support/strings_bundle.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

TEST(ToolsScreens, Pictures) {
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  wireConvertTab();
  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  for (const char* code : {"en", "de"}) {
    testenv::BundleLanguage language{QLatin1String(code)};
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    StudioContentView view(edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(), studioContentServices(hub));
    view.resize(1280, 820);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.tabBar().tabButton(TALVENMainTab::tools), Qt::LeftButton);
    auto* tab = qobject_cast<ToolsTabView*>(view.content());
    ASSERT_TRUE(tab);
    testenv::saveScreen(view, QStringLiteral("main-tools") + suffix);
    QTest::mouseClick(tab->button(QStringLiteral("info")), Qt::LeftButton);
    testenv::saveScreen(view, QStringLiteral("tools-info") + suffix);
    QTest::mouseClick(tab->button(QStringLiteral("rig")), Qt::LeftButton);
    testenv::saveScreen(view, QStringLiteral("tools-rig-preview") + suffix);

    QTest::mouseClick(view.tabBar().tabButton(TALVENMainTab::convert), Qt::LeftButton);
    auto* host = qobject_cast<ConvertTabHost*>(view.content());
    ASSERT_TRUE(host);
    auto* bar = host->findChild<InspectorSegments*>(QStringLiteral("paneBar"));
    ASSERT_TRUE(bar);
    QTest::mouseClick(bar->segment(QStringLiteral("info")), Qt::LeftButton);
    testenv::saveScreen(view, QStringLiteral("convert-info") + suffix);
  }
  studioTabViews.tools = nullptr;
  studioTabViews.convert = nullptr;
  currentTab = TALVENMainTab::welcome;
}
