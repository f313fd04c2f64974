// The upmix pane in the running program: Ctrl+8 on the Tools tab builds it on
// the shared A/B player, a stereo file renders through the lift's own engine,
// Ctrl+S inside the pane saves its report, never the package, and Space plays
// the pane's listening, not the program's transport.
#include "analysis/ab_player.h"
#include "program_fixture.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools/upmix/upmix_model.h"
#include "tools/upmix/upmix_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace upmix_pane_wiring_test {

TEST(ToolsTab, TheUpmixPaneRendersWithTheProgramsEngineAndCtrlSSavesItsReport) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  ToolsTabView* tab = testenv::reachToolsTab(studio.mainWindow());
  ASSERT_TRUE(tab);
  QPointer<UpmixView> pane =
      testenv::paneByKey<UpmixView>(studio.mainWindow(), *tab, Qt::Key_8, QStringLiteral("upmix"));
  ASSERT_TRUE(pane);
  EXPECT_EQ(&pane->model().player(), &TALVENABPlayer::shared());
  // The tab shows a new pane on the event loop's next turn.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane->isVisible(); }, 5000));

  const std::string folder = testenv::scratchFolder("upmix_wiring");
  const std::string song = folder + "/song.wav";
  testenv::commandOutput("sox -n -r 48000 -c 2 -b 24 '" + song + "' synth 0.5 sine 300 sine 500 gain -12");
  ASSERT_TRUE(pane->handleDrop({QUrl::fromLocalFile(QString::fromStdString(song))}));
  auto* picker = pane->findChild<QComboBox*>(QStringLiteral("up_layout"));
  ASSERT_TRUE(picker);
  // The keyboard focus in the pane, as a click into it leaves it: the menu's
  // shortcuts are asked through the focused widget.
  studio.mainWindow().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&studio.mainWindow()));
  picker->setFocus();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return picker->hasFocus(); }, 5000));
  QTest::keyClick(picker, Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane->model().done(); }));
  EXPECT_EQ(pane->model().res().err, "");
  EXPECT_EQ(pane->model().res().channels, 12);
  EXPECT_EQ(pane->model().out().size(), 12u * 24000);

  const QString report = QString::fromStdString(folder) + QStringLiteral("/talven_upmix.json");
  script.fileAnswers = {report};
  QTest::keyClick(picker, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_EQ(script.savePanelsShown[0].proposedName, QStringLiteral("talven_upmix.json"));
  EXPECT_TRUE(QFile::exists(report));
  EXPECT_EQ(testenv::commandOutput("jq -c '[.model, .layout, .channels, .file]' '" + report.toStdString() + "'"),
            "[\"natural\",\"7.1.4\",12,\"song.wav\"]\n");

  TALVENABPlayer& player = TALVENABPlayer::shared();
  auto* load = pane->findChild<QPushButton*>(QStringLiteral("rf_load_audio"));
  ASSERT_TRUE(load);
  if (!player.names().isEmpty()) player.load({}, 2, 48000);
  QTest::mouseClick(load, Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return player.names().size() == 2; }));
  picker->setFocus();
  QTest::keyClick(picker, Qt::Key_Space);
  EXPECT_TRUE(player.playing());
  EXPECT_FALSE(studio.model().isPlaying());
  QTest::keyClick(picker, Qt::Key_Space);
  EXPECT_FALSE(player.playing());
  setTalvenDialogs(nullptr);
}

}  // namespace upmix_pane_wiring_test
