// The master QC pane in the running program: Ctrl+2 on the Tools tab builds
// it, and a folder dropped on it is checked by the program's own master QC
// run, and the release's mixed rates show whole. Also the pictures of scripts/screens.sh, in English and German:
// tools-qc-empty.png (the pane as chosen) and tools-qc-results.png (an album
// checked for streaming: an opened failing row and the release section).
#include "mainwindow/studio_content_view.h"
#include "program_fixture.h"
#include "support/pane_driver.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "tools/checks/master_qc_model.h"
#include "tools/checks/master_qc_rows.h"
#include "tools/checks/master_qc_rules.h"
#include "tools/checks/master_qc_view.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace master_qc_pane_test {

namespace {

// An album of three short masters made by sox: a streaming master, a quiet
// interlude at 22.05 kHz and a 24-bit closer in AIFF.
std::string album() {
  const std::string folder = testenv::scratchFolder("master_qc_studio") + "/Album";
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  testenv::commandOutput("sox -R -n -r 44100 -c 2 -b 16 '" + folder +
                         "/01 Opener.wav' synth 4 pinknoise sine 440 gain -9");
  testenv::commandOutput("sox -R -n -r 22050 -c 2 -b 16 '" + folder +
                         "/02 Interlude.wav' synth 4 pinknoise gain -30");
  testenv::commandOutput("sox -R -n -r 48000 -c 2 -b 24 '" + folder +
                         "/03 Closer.aif' synth 4 pinknoise sine 220 gain -10");
  return folder;
}

void drop(QWidget& pane, const std::string& folder) {
  testenv::dropOn(pane, testenv::fileURLs(std::vector<std::string>{folder}));
}

}  // namespace

TEST(ToolsTab, CtrlTwoBuildsTheMasterQCThatChecksADroppedFolder) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  RunningStudio studio;
  ToolsTabView* tab = testenv::reachToolsTab(studio.mainWindow());
  ASSERT_TRUE(tab);
  QPointer<MasterQCView> pane =
      testenv::paneByKey<MasterQCView>(studio.mainWindow(), *tab, Qt::Key_2, QStringLiteral("qc"));
  ASSERT_TRUE(pane);
  EXPECT_EQ(pane->model().targetID(), "streaming");

  drop(*pane, album());
  const MasterQCModel& model = pane->model();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return model.checked(); }));
  ASSERT_EQ(model.files().size(), 3u);
  EXPECT_EQ(model.files()[0].name, "01 Opener.wav");
  EXPECT_EQ(model.files()[0].err, "");
  EXPECT_EQ(qcFormatText(model.files()[1]), QStringLiteral("22050 · 16b · 2ch"));
  EXPECT_EQ(qcFormatText(model.files()[2]), QStringLiteral("48000 · 24b · 2ch"));
  // The interlude fails its rate: its row is open, and the release compares the three.
  EXPECT_EQ(model.files()[1].verdict(), "fail");
  EXPECT_TRUE(pane->resultRow(model.files()[1].id)->expanded());
  EXPECT_FALSE(model.release().empty());
  EXPECT_TRUE(pane->findChild<QWidget*>(QStringLiteral("releaseSection"))->isVisible());
  // The release's three rates are shown whole in the value column: wrapped, not cut.
  QLabel* rates = nullptr;
  for (QLabel* value : pane->findChild<QWidget*>(QStringLiteral("releaseSection"))->findChildren<QLabel*>("value"))
    if (value->text().startsWith(QStringLiteral("22050, 44100, 48000"))) rates = value;
  ASSERT_TRUE(rates);
  QCoreApplication::processEvents();
  ASSERT_TRUE(rates->isVisible());
  ASSERT_GT(QFontMetrics(rates->font()).horizontalAdvance(rates->text()), rates->width());
  EXPECT_TRUE(rates->wordWrap());
  EXPECT_GE(rates->height(), rates->heightForWidth(rates->width()));
}

TEST(MasterQCScreens, Pictures) {
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  const std::string folder = album();
  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    QTest::mouseClick(tab.button(QStringLiteral("qc")), Qt::LeftButton);
    auto* pane = qobject_cast<MasterQCView*>(tab.paneView());
    ASSERT_TRUE(pane);
    testenv::saveScreen(view, QStringLiteral("tools-qc-empty") + suffix);
    drop(*pane, folder);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return pane->model().checked(); }));
    testenv::saveScreen(view, QStringLiteral("tools-qc-results") + suffix);
  });
}

}  // namespace master_qc_pane_test
