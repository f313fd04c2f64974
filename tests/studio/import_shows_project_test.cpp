// A hub import finished in the running studio: started from the welcome page,
// the main window shows the new project in the create tab (in mode "edit");
// started from the play tab, the play tab stays.
#include "app/hub_card.h"
#include "app/window_registry.h"
#include "import/bed_window_fixture.h"
#include "import/hub/import_hub_view.h"
#include "mainwindow/create_workspace.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "program_fixture.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace import_shows_project_test {

using namespace bedwindow;

// Both cases share one studio and one project, so the second import runs on top of what the first
// one left behind.
TEST(ImportShowsProject, AnImportFromTheWelcomePageEndsInTheCreateTab) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  testenv::BundleLanguage english(QStringLiteral("en"));
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  TALVENWindowRegistry& windows = studio.app().windows();
  const std::string folder = freshFolder("import-shows-project");
  // Six channels of 0.2 seconds; each channel becomes a track, which is where the 6 expected below
  // comes from.
  const std::string file = soxWav(folder + "/Room.wav", 6, 0.2);
  using Mode = StudioContentState::Mode;
  // One import: the tab it is started from, then the tab and the mode expected once it has
  // finished.
  struct Case {
    TALVENMainTab from;
    TALVENMainTab shown;
    Mode mode;
  };
  ASSERT_EQ(view->state().tab(), TALVENMainTab::welcome);
  // The order matters: the studio starts on the welcome page, so the first case needs no click.
  // The second begins on the create tab the first one ended in and has to switch to play.
  for (const Case c : {Case{TALVENMainTab::welcome, TALVENMainTab::create, Mode::edit},
                       Case{TALVENMainTab::play, TALVENMainTab::play, Mode::player}}) {
    SCOPED_TRACE(static_cast<int>(c.from));
    if (view->state().tab() != c.from) QTest::mouseClick(view->tabBar().tabButton(c.from), Qt::LeftButton);
    auto* hub = qobject_cast<ImportHubView*>(windows.open(QStringLiteral("importHub"))->content());
    ASSERT_TRUE(hub);
    const auto card = std::ranges::find_if(
        hub->cards(), [](const HubCard* each) { return each->content().titleKey == QLatin1String("imp_mch"); });
    ASSERT_NE(card, hub->cards().end());
    QTest::mouseClick(*card, Qt::LeftButton);
    // A QPointer turns null when its window is deleted, so the wait after "go" can tell a deleted
    // window from a hidden one without touching freed memory.
    QPointer<TALVENSceneWindow> window = windows.window(QStringLiteral("mchImport"));
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    script.fileAnswers = {QString::fromStdString(file)};
    QTest::mouseClick(window->content()->findChild<QPushButton*>(QStringLiteral("pick")), Qt::LeftButton);
    // A changed project brings up one more question before the import's own, so its answer, 1,
    // goes in front: {1, 0}. An unchanged project is asked only once and takes {0}. This has to be
    // decided before "go" is clicked.
    script.alertAnswers = studio.edit().dirty() ? std::deque<int>{1, 0} : std::deque<int>{0};
    // The tab's number is part of the folder name, so the second import does not land in the first
    // one's project folder.
    script.folderAnswers = {QString::fromStdString(freshFolder("import-shows-project-" +
                                                               std::to_string(static_cast<int>(c.from))))};
    QTest::mouseClick(window->content()->findChild<QPushButton*>(QStringLiteral("go")), Qt::LeftButton);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !window || !window->isVisible(); }));
    // Still six after the second case, not twelve, because the import replaces the tracks instead
    // of adding to them.
    EXPECT_EQ(studio.edit().tracks().size(), 6u);
    EXPECT_EQ(view->state().tab(), c.shown);
    EXPECT_EQ(view->state().mode(), c.mode);
    if (c.shown == TALVENMainTab::create) {
      EXPECT_TRUE(qobject_cast<CreateWorkspace*>(view->content()));
    }
  }
  setTalvenDialogs(nullptr);
}

}  // namespace import_shows_project_test
