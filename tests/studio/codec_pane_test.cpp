// The codec check pane in the running program: Ctrl+6 on the Tools tab builds
// it on the shared A/B player, a master chosen in its drop zone runs the
// default presets through the program's own round trips, the first good row's
// versions are loaded, and leaving the pane stops the listening. Also the
// pictures of scripts/screens.sh, in English and German: tools-codec-empty.png
// (the pane as chosen), tools-codec-results.png (four rows, "apple" selected,
// its versions loaded) and tools-codec-blind.png (the blind test with a score).
#include "analysis/ab_player.h"
#include "mainwindow/studio_content_view.h"
#include "program_fixture.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "tools/checks/codec_check_model.h"
#include "tools/checks/codec_check_view.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace codec_pane_test {

namespace {

std::string master() {
  const std::string path = testenv::scratchFolder("codec_pane_studio") + "/Final Master.wav";
  testenv::commandOutput("sox -R -n -r 48000 -c 2 -b 24 '" + path + "' synth 4 pinknoise sine 440 gain -12");
  return path;
}

bool ran(const CodecCheckModel& model) {
  return testenv::processEventsUntil([&] {
    return !model.results().empty() && model.busy().isEmpty() && model.player().names().size() == 3;
  });
}

}  // namespace

TEST(ToolsTab, CtrlSixChecksAMasterWithTheProgramsCodecsOnTheSharedPlayer) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  ToolsTabView* tab = testenv::reachToolsTab(studio.mainWindow());
  ASSERT_TRUE(tab);
  QPointer<CodecCheckView> pane =
      testenv::paneByKey<CodecCheckView>(studio.mainWindow(), *tab, Qt::Key_6, QStringLiteral("codec"));
  ASSERT_TRUE(pane);
  const CodecCheckModel& model = pane->model();
  EXPECT_EQ(&model.player(), &TALVENABPlayer::shared());

  script.fileAnswers.push_back(QString::fromStdString(master()));
  // Clicked where the user sees it, once the new pane is laid out.
  QPushButton* pick = pane->findChild<QPushButton*>(QStringLiteral("pick"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pick->height() > 0; }));
  QTest::mouseClick(pick, Qt::LeftButton);
  ASSERT_TRUE(ran(model));
  ASSERT_EQ(model.results().size(), 4u);
  EXPECT_EQ(model.results()[0].presetID, "apple");
  EXPECT_EQ(model.results()[0].err, "");
  EXPECT_EQ(model.selected(), "apple");
  EXPECT_EQ(model.results()[2].presetID, "ytm_normal");
  EXPECT_EQ(model.results()[2].latency, 312);

  // Another pane takes its place: the codec check goes, and its listening with it.
  TALVENABPlayer& player = TALVENABPlayer::shared();
  player.start();
  ASSERT_TRUE(player.playing());
  QTest::mouseClick(tab->button(QStringLiteral("null")), Qt::LeftButton);
  EXPECT_FALSE(pane);
  EXPECT_FALSE(player.playing());
  setTalvenDialogs(nullptr);
}

TEST(CodecScreens, Pictures) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  const std::string file = master();
  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    QTest::mouseClick(tab.button(QStringLiteral("codec")), Qt::LeftButton);
    auto* pane = qobject_cast<CodecCheckView*>(tab.paneView());
    ASSERT_TRUE(pane);
    testenv::saveScreen(view, QStringLiteral("tools-codec-empty") + suffix);
    CodecCheckModel& model = pane->model();
    model.acceptSource(QUrl::fromLocalFile(QString::fromStdString(file)));
    ASSERT_TRUE(ran(model));
    testenv::saveScreen(view, QStringLiteral("tools-codec-results") + suffix);
    QWidget* inside = pane->findChild<QPushButton*>(QStringLiteral("pickSource"));
    QTest::keyClick(inside, Qt::Key_B);
    // The coin hides the versions anew each round: the keys answer by what the
    // model holds right, so every picture shows the same score and message.
    for (const bool right : {true, false, true}) {
      const bool aIsOriginal = model.blindMap()[0] == 0;
      QTest::keyClick(inside, aIsOriginal == right ? Qt::Key_Left : Qt::Key_Right);
    }
    EXPECT_EQ(model.blindHits(), 2);
    testenv::saveScreen(view, QStringLiteral("tools-codec-blind") + suffix);
  });
  TALVENABPlayer::shared().stop();
}

}  // namespace codec_pane_test
