// The stem windows as the program registers them, in the running studio: the
// import hub's stem card opens the stem import window; a picked stem's info
// button shows it in the stem information window, whose play button opens the
// player window and plays the file on the shared preview player; the apply
// fills the application's project, and a new project over that unsaved work
// first asks the program's own quit question, whose cancel keeps the tracks
// and the session folder. A stem holding a NaN (a float WAV NumPy wrote) is
// left out with the reason on its row and becomes no track.
#include "app/hub_card.h"
#include "app/window_registry.h"
#include "core/localized_text.h"
#include "core/scripted_dialogs.h"
#include "import/hub/import_hub_view.h"
#include "program_fixture.h"
#include "stems/stem_import_row.h"
#include "stems/stem_import_view.h"
#include "stems/stem_info.h"
#include "stems/stem_info_view.h"
#include "stems/stem_player.h"
#include "support/audio_faults.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace stem_import_window_test {

TEST(StemWindows, TheHubsStemCardOpensTheImportWhoseRowsReachInfoPlayerAndProject) {
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  TALVENWindowRegistry& windows = studio.app().windows();
  TALVENSceneWindow* hub = windows.open(QStringLiteral("importHub"));
  ASSERT_NE(hub, nullptr);
  auto* hubView = qobject_cast<ImportHubView*>(hub->content());
  ASSERT_NE(hubView, nullptr);
  const auto card = std::ranges::find_if(hubView->cards(), [](const HubCard* c) {
    return c->content().titleKey == QLatin1String("imp_stems");
  });
  ASSERT_NE(card, hubView->cards().end());
  QTest::mouseClick(*card, Qt::LeftButton);
  TALVENSceneWindow* window = windows.window(QStringLiteral("stemImport"));
  ASSERT_NE(window, nullptr);
  auto* view = qobject_cast<StemImportView*>(window->content());
  ASSERT_NE(view, nullptr);

  const std::string folder = testenv::scratchFolder("stem-window-studio");
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  const QString tone = RunningStudio::toneFile("Vox", 0.5, 440);
  const QString stem = QString::fromStdString(folder) + QStringLiteral("/Song_Vox.wav");
  ASSERT_TRUE(QFile::copy(tone, stem));
  testenv::writeNumpyFloatWav(folder + "/Song_Gtr.wav", 2, 1.0, 1000);
  script.itemAnswers.push_back({QString::fromStdString(folder)});
  QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("pick")), Qt::LeftButton);
  StemImportModel& model = view->model();
  ASSERT_EQ(model.rows().size(), 2u);
  ASSERT_EQ(model.rows()[1].name, "Song_Vox.wav");
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return model.rows()[0].features.has_value() && model.rows()[1].features.has_value(); }));
  EXPECT_TRUE(model.rows()[0].excluded);
  EXPECT_EQ(model.rows()[0].reason, talvenLocalizedFormat(QStringLiteral("audio_err_non_finite"),
                                                          {QStringLiteral("Song_Gtr.wav"), 1000})
                                        .toStdString());
  EXPECT_NE(model.rows()[0].reason.find("1000"), std::string::npos);

  // Info, then play from the information window.
  QTest::mouseClick(view->rowView(1)->findChild<QWidget*>(QStringLiteral("info")), Qt::LeftButton);
  TALVENSceneWindow* infoWindow = windows.window(QStringLiteral("stemInfo"));
  ASSERT_NE(infoWindow, nullptr);
  EXPECT_TRUE(infoWindow->windowFlags().testFlag(Qt::FramelessWindowHint));
  auto* info = qobject_cast<StemInfoView*>(infoWindow->content());
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(TALVENStemInfo::shared().stem());
  EXPECT_EQ(TALVENStemInfo::shared().stem()->name, "Song_Vox.wav");
  QTest::mouseClick(info->findChild<QWidget*>(QStringLiteral("play")), Qt::LeftButton);
  EXPECT_NE(windows.window(QStringLiteral("stemPlayer")), nullptr);
  EXPECT_EQ(TALVENStemPlayer::shared().stemName(), "Song_Vox.wav");
  TALVENStemPlayer::shared().pause();

  // The apply menu: copy into the current project, then the result.
  const auto apply = [&](const char* item) {
    QTimer::singleShot(0, [item] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_TRUE(menu);
      QAction* action = menu->findChild<QAction*>(QString::fromLatin1(item));
      ASSERT_TRUE(action);
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    QTest::mouseClick(view->findChild<QToolButton*>(QStringLiteral("apply")), Qt::LeftButton);
  };
  // Included again by hand, the refused stem still becomes no track.
  model.setExcluded(0, false);
  EditProject& edit = studio.edit();
  const size_t before = edit.tracks().size();
  script.alertAnswers = {0, 0};
  apply("stem.apply.current");
  ASSERT_EQ(edit.tracks().size(), before + 1);
  EXPECT_EQ(edit.tracks().back().name, model.rows()[1].descriptor);
  ASSERT_TRUE(edit.dirty());

  // A new project over it asks the quit question; cancelled, nothing goes.
  const QString tracks = edit.projectDir() + QStringLiteral("/tracks");
  const QStringList files = QDir(tracks).entryList(QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  script.alertAnswers = {0, 2};
  const size_t asked = script.alertsShown.size();
  apply("stem.apply.new");
  ASSERT_EQ(script.alertsShown.size(), asked + 2);
  EXPECT_EQ(script.alertsShown[asked + 1].message, talvenLocalized(QStringLiteral("quit_confirm_title")));
  EXPECT_EQ(edit.tracks().size(), before + 1);
  EXPECT_EQ(QDir(tracks).entryList(QDir::Files), files);
  EXPECT_TRUE(script.alertAnswers.empty());
  setTalvenDialogs(nullptr);
}

}  // namespace stem_import_window_test
