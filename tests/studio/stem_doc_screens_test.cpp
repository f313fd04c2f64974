// The pictures of scripts/screens.sh for the stem doctor pane of the Tools
// tab, in English and German: tools-stemdoc-empty.png (the pane as the tab
// opens), tools-stemdoc.png (a scanned set: the reference, offsets, a flipped
// stem, a 16-bit stem, a float copy and a file that is no audio, so every severity shows) and
// tools-stemdoc-scanning.png (a rescan held on its third file).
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
#include "tools/delivery/stem_doc.h"
#include "tools/delivery/stem_doc_model.h"
#include "tools/delivery/stem_doc_view.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools/stem_doc_fixtures.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace stem_doc_screens_test {

using namespace stemdoctest;

TEST(StemDocScreens, Pictures) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  const std::string at = testenv::scratchFolder("stem_doc_screens");
  const Channels song = music(6, 5);
  const std::vector<std::string> paths{soxFile(at, "Drums.wav", song, "-b 24"),
                                       soxFile(at, "Bass.wav", shifted(song, 96), "-b 24"),
                                       soxFile(at, "Keys.wav", shifted(song, -4), "-b 24"),
                                       soxFile(at, "Vocals.wav", scaled(song, -1), "-b 24"),
                                       soxFile(at, "Guitar.wav", shifted(song, 1), "-b 24"),
                                       soxFile(at, "Pads.wav", scaled(song, 0.5f), "-b 16"),
                                       soxFile(at, "FX float.wav", song, "-e floating-point -b 32")};
  const std::string broken = at + "/Broken.wav";
  QFile junk(QString::fromStdString(broken));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("RIFF....WAVEjunk");
  junk.close();
  std::vector<std::string> set = paths;
  set.push_back(broken);

  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    auto* pane = qobject_cast<StemDocView*>(tab.paneView());
    ASSERT_TRUE(pane);
    testenv::saveScreen(view, QStringLiteral("tools-stemdoc-empty") + suffix);
    pane->model().addDroppedURLs(set);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !pane->model().files().empty() && pane->model().busy().isEmpty(); }));
    testenv::saveScreen(view, QStringLiteral("tools-stemdoc") + suffix);

    // The scan held on its third file, over the pane's own engine otherwise.
    std::atomic<bool> held{true};
    StemDocServices services;
    services.analyze = [&held](const std::string& path) {
      while (held && path.find("Keys") != std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return stemDocAnalyzeFile(path);
    };
    toolsPaneBuilders["stemdoc"] = [&services] {
      auto* doc = new StemDocModel(services);
      auto* shown = new StemDocView(*doc);
      doc->setParent(shown);
      return shown;
    };
    tab.setPane(QStringLiteral("info"));
    tab.setPane(QStringLiteral("stemdoc"));
    auto* scanning = qobject_cast<StemDocView*>(tab.paneView());
    ASSERT_TRUE(scanning);
    scanning->model().addDroppedURLs(set);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return scanning->model().prog() >= 0.25; }));
    testenv::saveScreen(view, QStringLiteral("tools-stemdoc-scanning") + suffix);
    held = false;
    ASSERT_TRUE(testenv::processEventsUntil([&] { return scanning->model().busy().isEmpty(); }));
    wireToolsTab();
  });
}

}  // namespace stem_doc_screens_test
