// The null test pane in the running program: Ctrl+3 on the Tools tab builds it
// on the shared A/B player, two files chosen in its slots are nulled by the
// program's own engine, and leaving the pane stops the listening. Also the
// pictures of scripts/screens.sh, in English and German: tools-null.png (a
// delayed, filtered copy nulled: badge, tiles, listening and worst spots) and
// tools-null-error.png (a mono file against a stereo one).
#include "analysis/ab_player.h"
#include "app/headless_scene.h"
#include "app/lang.h"
#include "app/studio_model.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_views.h"
#include "program_fixture.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/filetools/null_test_model.h"
#include "tools/filetools/null_test_view.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace null_pane_test {

namespace {

// A stereo mix of four seconds, and B made from it by sox's effects.
std::pair<std::string, std::string> mixAnd(const std::string& name, const std::string& effects) {
  const std::string folder = testenv::scratchFolder("null_pane_studio");
  const std::string a = folder + "/Final Mix.wav";
  testenv::commandOutput("sox -R -n -r 48000 -c 2 -b 24 '" + a + "' synth 4 pinknoise sine 440 gain -14");
  const std::string b = folder + "/" + name;
  testenv::commandOutput("sox -R '" + a + "' '" + b + "' " + effects);
  return {a, b};
}

void choose(QWidget& slot, ScriptedDialogs::Script& script, const std::string& file) {
  script.fileAnswers.push_back(QString::fromStdString(file));
  QTest::mouseClick(slot.findChild<QPushButton*>(QStringLiteral("nt_choose")), Qt::LeftButton);
}

}  // namespace

TEST(ToolsTab, CtrlThreeNullsTwoFilesWithTheProgramsEngineOnTheSharedPlayer) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  ToolsTabView* tab = testenv::reachToolsTab(studio.mainWindow());
  ASSERT_TRUE(tab);
  QPointer<NullTestView> pane =
      testenv::paneByKey<NullTestView>(studio.mainWindow(), *tab, Qt::Key_3, QStringLiteral("null"));
  ASSERT_TRUE(pane);
  EXPECT_EQ(&pane->model().player(), &TALVENABPlayer::shared());

  const auto [a, b] = mixAnd("Final Mix (export).wav", "pad 48s vol -1");
  choose(*pane->findChild<QWidget*>(QStringLiteral("slotA")), script, a);
  choose(*pane->findChild<QWidget*>(QStringLiteral("slotB")), script, b);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane->model().done() && pane->model().busy().isEmpty(); }));
  const TLVNullResult& r = pane->model().res();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.offset, 48);
  EXPECT_TRUE(r.flipped);
  EXPECT_GT(r.aRMSdB - r.rmsDB, 90);
  TALVENABPlayer& player = TALVENABPlayer::shared();
  EXPECT_EQ(player.names().size(), 3);

  // Another pane takes its place: the null test goes, and its listening with it.
  player.start();
  ASSERT_TRUE(player.playing());
  QTest::mouseClick(tab->button(QStringLiteral("ref")), Qt::LeftButton);
  EXPECT_FALSE(pane);
  EXPECT_FALSE(player.playing());
  setTalvenDialogs(nullptr);
}

TEST(NullScreens, Pictures) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  const auto [a, b] = mixAnd("Final Mix (vinyl cut).wav", "pad 120s lowpass 14000 vol 0.9");
  const auto [same, mono] = mixAnd("Final Mix (mono).wav", "remix 1");
  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    QTest::mouseClick(tab.button(QStringLiteral("null")), Qt::LeftButton);
    auto* pane = qobject_cast<NullTestView*>(tab.paneView());
    ASSERT_TRUE(pane);
    NullTestModel& nulled = pane->model();
    nulled.setURLA(QUrl::fromLocalFile(QString::fromStdString(a)));
    nulled.setURLB(QUrl::fromLocalFile(QString::fromStdString(b)));
    ASSERT_TRUE(testenv::processEventsUntil([&] { return nulled.done() && nulled.busy().isEmpty(); }));
    ASSERT_EQ(nulled.res().err, "");
    testenv::saveScreen(view, QStringLiteral("tools-null") + suffix);
    nulled.setURLB(QUrl::fromLocalFile(QString::fromStdString(mono)));
    ASSERT_TRUE(testenv::processEventsUntil([&] { return nulled.done() && nulled.busy().isEmpty(); }));
    testenv::saveScreen(view, QStringLiteral("tools-null-error") + suffix);
  });
  TALVENABPlayer::shared().stop();
}

}  // namespace null_pane_test
