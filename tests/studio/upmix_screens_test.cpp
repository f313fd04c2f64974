// The pictures of scripts/screens.sh for the upmix pane of the Tools tab, in
// English and German: tools-upmix-empty.png (no source), tools-upmix-ready.png
// (a stereo mix taken), tools-upmix-done.png (rendered for 7.1.4: shares,
// meters and listening) and tools-upmix-error.png (a mono file refused).
#include "app/headless_scene.h"
#include "app/lang.h"
#include "app/studio_model.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "mainwindow/tab_views.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/screens.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools/upmix/upmix_model.h"
#include "tools/upmix/upmix_view.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace upmix_screens_test {

TEST(UpmixScreens, Pictures) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  const std::string folder = testenv::scratchFolder("upmix_screens");
  const std::string mix = folder + "/Evening Mix.wav";
  testenv::commandOutput("sox -n -r 48000 -c 2 -b 24 '" + mix +
                         "' synth 4 pinknoise brownnoise gain -14");
  const std::string mono = folder + "/Voice Memo.wav";
  testenv::commandOutput("sox -n -r 48000 -c 1 -b 16 '" + mono + "' synth 1 sine 220 gain -12");
  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    QTest::mouseClick(tab.button(QStringLiteral("upmix")), Qt::LeftButton);
    auto* pane = qobject_cast<UpmixView*>(tab.paneView());
    ASSERT_TRUE(pane);
    testenv::saveScreen(view, QStringLiteral("tools-upmix-empty") + suffix);
    ASSERT_TRUE(pane->handleDrop({QUrl::fromLocalFile(QString::fromStdString(mix))}));
    testenv::saveScreen(view, QStringLiteral("tools-upmix-ready") + suffix);
    pane->model().run();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return pane->model().done(); }));
    testenv::saveScreen(view, QStringLiteral("tools-upmix-done") + suffix);
    ASSERT_TRUE(pane->handleDrop({QUrl::fromLocalFile(QString::fromStdString(mono))}));
    pane->model().run();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return pane->model().done(); }));
    testenv::saveScreen(view, QStringLiteral("tools-upmix-error") + suffix);
  });
}

}  // namespace upmix_screens_test
