// The club check pane in the running program: Ctrl+7 on the Tools tab builds
// it on the shared A/B player, a master chosen in its drop zone is checked and
// its five versions loaded, and leaving the pane stops the listening. Also the
// pictures of scripts/screens.sh, in English and German: tools-club-empty.png
// (the pane as chosen), tools-club-results.png (a master checked, its versions
// loaded) and tools-club-error.png (a 5.1 file refused).
#include "analysis/ab_player.h"
#include "mainwindow/studio_content_view.h"
#include "program_fixture.h"
#include "support/float_wav.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "tools/checks/club_check_model.h"
#include "tools/checks/club_check_view.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace club_pane_test {

namespace {

// Noise, mostly shared by the sides and tilted toward the low end, over a bass
// line whose sides drift apart (55 against 55.4 Hz).
std::string master() {
  const std::string path = testenv::scratchFolder("club_pane_studio") + "/Final Master.wav";
  const size_t frames = 6 * 48000;
  std::vector<float> left(frames), right(frames);
  unsigned seed = 3;
  const auto white = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(int(seed >> 9) - (1 << 22)) / float(1 << 23);
  };
  float shared = 0, own = 0;
  for (size_t i = 0; i < frames; ++i) {
    const float n = white(), m = white();
    shared = 0.9f * shared + 0.1f * n;
    own = 0.9f * own + 0.1f * m;
    const double t = double(i) / 48000;
    left[i] = 0.5f * shared + 0.15f * n + 0.2f * float(std::sin(2 * M_PI * 55 * t));
    right[i] = 0.5f * shared + 0.1f * own + 0.2f * float(std::sin(2 * M_PI * 55.4 * t));
  }
  testenv::writeFloatWav(path, {left, right});
  return path;
}

std::string surround() {
  const std::string path = testenv::scratchFolder("club_pane_studio") + "/Mix 5.1.wav";
  testenv::writeFloatWav(path, std::vector<std::vector<float>>(6, std::vector<float>(9600, 0.1f)));
  return path;
}

bool checked(const ClubCheckModel& model) {
  return testenv::processEventsUntil([&] {
    return model.resultShown() && model.busy().isEmpty() && model.player().names().size() == 5;
  });
}

}  // namespace

TEST(ToolsTab, CtrlSevenChecksAMasterForTheClubOnTheSharedPlayer) {
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  ToolsTabView* tab = testenv::reachToolsTab(studio.mainWindow());
  ASSERT_TRUE(tab);
  QPointer<ClubCheckView> pane =
      testenv::paneByKey<ClubCheckView>(studio.mainWindow(), *tab, Qt::Key_7, QStringLiteral("club"));
  ASSERT_TRUE(pane);
  const ClubCheckModel& model = pane->model();
  EXPECT_EQ(&model.player(), &TALVENABPlayer::shared());

  script.fileAnswers.push_back(QString::fromStdString(master()));
  // Clicked where the user sees it, once the new pane is laid out.
  QPushButton* pick = pane->findChild<QPushButton*>(QStringLiteral("pick"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pick->height() > 0; }));
  QTest::mouseClick(pick, Qt::LeftButton);
  ASSERT_TRUE(checked(model));
  EXPECT_EQ(model.res().err, "");
  EXPECT_EQ(model.res().bands.size(), 7u);
  EXPECT_EQ(model.res().rate, 48000);

  // Another pane takes its place: the club check goes, and its listening with it.
  TALVENABPlayer& player = TALVENABPlayer::shared();
  player.start();
  ASSERT_TRUE(player.playing());
  QTest::mouseClick(tab->button(QStringLiteral("codec")), Qt::LeftButton);
  EXPECT_FALSE(pane);
  EXPECT_FALSE(player.playing());
  setTalvenDialogs(nullptr);
}

TEST(ClubScreens, Pictures) {
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  const std::string file = master();
  const std::string wide = surround();
  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    QTest::mouseClick(tab.button(QStringLiteral("club")), Qt::LeftButton);
    auto* pane = qobject_cast<ClubCheckView*>(tab.paneView());
    ASSERT_TRUE(pane);
    testenv::saveScreen(view, QStringLiteral("tools-club-empty") + suffix);
    ClubCheckModel& model = pane->model();
    model.acceptSource(QUrl::fromLocalFile(QString::fromStdString(file)));
    ASSERT_TRUE(checked(model));
    testenv::saveScreen(view, QStringLiteral("tools-club-results") + suffix);
    model.acceptSource(QUrl::fromLocalFile(QString::fromStdString(wide)));
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !model.res().err.empty() && model.busy().isEmpty(); }));
    testenv::saveScreen(view, QStringLiteral("tools-club-error") + suffix);
  });
  TALVENABPlayer::shared().stop();
}

}  // namespace club_pane_test
