// The ADM import window as the program registers it: opened by its id over the
// application's project, the program's stem analyzer measuring every row before
// the AIW files are written, the play button loading the shared preview player
// and opening its window, the info button showing the row in the stem
// information window, the feature bars in the rows, the import that fills the project and closes the window, and the
// import hub's card that opens the window in the running studio.
#include "app/hub_card.h"
#include "app/window_registry.h"
#include "core/scripted_dialogs.h"
#include "core/slots.h"
#include "import/adm_fixture.h"
#include "import/adm_import_list.h"
#include "import/adm_import_view.h"
#include "import/hub/import_hub_view.h"
#include "import/stem_services.h"
#include "project/edit_context.h"
#include "program_fixture.h"
#include "project/edit_project.h"
#include "stems/stem_info.h"
#include "stems/stem_mini_bars.h"
#include "stems/stem_player.h"
#include "studio/wiring.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

namespace adm_import_window_test {

TEST(ADMImportWiring, OpensByItsIdAndImportsThroughTheProgramsServices) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  int changes = 0;
  onProjectChanged.fill([&] { ++changes; });
  EditProject edit(makeDetachedEditContext());
  TALVENWindowRegistry windows{{[&edit] { return &edit; }, {}}};
  registerStemPlayerWindow(windows);
  wireStemServices(windows);
  registerStemWindows(windows);
  registerADMImportWindow(windows);

  const auto folder = [](const std::string& name) {
    const std::string path = testenv::scratchFolder("admwindow-studio/" + name);
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
  };
  using admfixture::bed;
  using admfixture::object;
  const std::string adm = admfixture::writeADM(
      folder("source"), {object("Vox", 0, {{0, -1, 0, 1, 0}, {0.05, 1, 0.5f, 0, 0}}), bed({"L", "R"}, 1)}, 3, 9600);
  const std::string project = folder("project");

  QPointer<TALVENSceneWindow> window = windows.open(QStringLiteral("admImport"));
  ASSERT_TRUE(window);
  auto* view = qobject_cast<ADMImportView*>(window->content());
  ASSERT_NE(view, nullptr);
  EXPECT_GE(view->minimumWidth(), 760);
  EXPECT_GE(view->minimumHeight(), 500);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

  script.fileAnswers.push_back(QString::fromStdString(adm));
  script.alertAnswers.push_back(0);
  script.folderAnswers.push_back(QString::fromStdString(project));
  QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pickLarge")), Qt::LeftButton);
  ADMImportModel& model = view->model();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !model.loading(); }));
  ASSERT_EQ(model.rows().size(), 3u);
  // The program's analyzer measures every row; the files follow its end.
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return view->findChild<QLabel*>(QStringLiteral("statusText"))->text() == "AIW files written (3 rows)"; }));
  for (const TLVADMClass& row : model.rows()) {
    ASSERT_TRUE(row.features) << row.name;
    EXPECT_NEAR(row.features->durationSec, 0.2, 1e-6) << row.name;
  }
  EXPECT_TRUE(std::filesystem::exists(project + "/aiw_meta.json"));

  ADMImportRowView* first = view->list()->rowView(0);
  ASSERT_NE(first, nullptr);
  QTest::mouseClick(first->findChild<QToolButton*>(QStringLiteral("play")), Qt::LeftButton);
  EXPECT_NE(windows.window(QStringLiteral("stemPlayer")), nullptr);
  EXPECT_EQ(TALVENStemPlayer::shared().stemName(), "Vox.wav");
  TALVENStemPlayer::shared().pause();
  // The info button shows the row in the stem information window.
  QTest::mouseClick(first->findChild<QToolButton*>(QStringLiteral("info")), Qt::LeftButton);
  EXPECT_NE(windows.window(QStringLiteral("stemInfo")), nullptr);
  ASSERT_TRUE(TALVENStemInfo::shared().stem());
  EXPECT_EQ(TALVENStemInfo::shared().stem()->name, model.rows()[0].name);
  EXPECT_EQ(TALVENStemInfo::shared().stem()->features, model.rows()[0].features);
  // The row's cell is the feature bars.
  EXPECT_NE(qobject_cast<StemMiniBars*>(first->findChild<QWidget*>(QStringLiteral("analysis"))), nullptr);

  QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("import")), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !window || !window->isVisible(); }));
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(edit.tracks().size(), 3u);
  EXPECT_EQ(edit.tracks()[1].bedLabel, "L");

  onProjectChanged.clear();
  stemServices = {};
  setTalvenDialogs(nullptr);
}

// The import hub's ADM card opens this window in the running studio.
TEST(ADMImportWiring, TheHubsADMCardOpensTheWindowInTheRunningStudio) {
  RunningStudio studio;
  TALVENWindowRegistry& windows = studio.app().windows();
  TALVENSceneWindow* hub = windows.open(QStringLiteral("importHub"));
  ASSERT_NE(hub, nullptr);
  auto* view = qobject_cast<ImportHubView*>(hub->content());
  ASSERT_NE(view, nullptr);
  const auto card = std::ranges::find_if(view->cards(), [](const HubCard* c) {
    return c->content().titleKey == QLatin1String("imp_adm");
  });
  ASSERT_NE(card, view->cards().end());
  QTest::mouseClick(*card, Qt::LeftButton);
  TALVENSceneWindow* adm = windows.window(QStringLiteral("admImport"));
  ASSERT_NE(adm, nullptr);
  EXPECT_NE(qobject_cast<ADMImportView*>(adm->content()), nullptr);
}

}  // namespace adm_import_window_test
