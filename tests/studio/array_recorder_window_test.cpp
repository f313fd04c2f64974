// The array recorder window as the program registers it: opened from the
// import hub's card, and its hand-off opening the array import window through
// the registry with the folder and the array, which every later opening of the
// import window finds again.
#include "app/window_registry.h"
#include "arrays/array_import_view.h"
#include "arrays/array_recorder_model.h"
#include "arrays/array_recorder_view.h"
#include "core/pending_array_import.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "import_hub_card.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace array_recorder_window_test {

TEST(ArrayRecorderWiring, OpensFromTheHubCardAndHandsTheFolderToTheImportWindow) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  ScriptedDialogs::Script dialogs;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs));
  EditProject edit(makeDetachedEditContext());
  TALVENWindowRegistry windows{{[&edit] { return &edit; }, {}}};
  registerImportHubWindow(windows);
  registerArrayWindows(windows);

  ASSERT_NO_FATAL_FAILURE(clickImportHubCard(windows, "imp_rec"));
  QPointer<TALVENSceneWindow> window = windows.window(QStringLiteral("arrayRecorder"));
  ASSERT_TRUE(window);
  auto* view = qobject_cast<ArrayRecorderView*>(window->content());
  ASSERT_NE(view, nullptr);
  EXPECT_GE(view->minimumWidth(), 900);
  EXPECT_GE(view->minimumHeight(), 520);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->windowTitle(), "Array Recorder");

  const QString folder = QString::fromStdString(testenv::scratchFolder("array-recorder-wiring"));
  dialogs.folderAnswers.push_back(folder);
  QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pickDir")), Qt::LeftButton);
  std::function<void()> openImport;
  view->model().later = [&openImport](int delayMs, std::function<void()> call) {
    EXPECT_EQ(delayMs, 200);
    openImport = std::move(call);
  };
  const TALVENMicArray array = view->model().array();
  view->model().handOffToImport();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !window || !window->isVisible(); }));
  ASSERT_TRUE(openImport);
  EXPECT_FALSE(windows.window(QStringLiteral("arrayImport")));
  openImport();

  // The import window takes the pair each time it is built; the pair stays.
  for (int opening = 0; opening < 2; ++opening) {
    if (opening > 0) windows.open(QStringLiteral("arrayImport"));
    QPointer<TALVENSceneWindow> import = windows.window(QStringLiteral("arrayImport"));
    ASSERT_TRUE(import) << opening;
    auto* importView = qobject_cast<ArrayImportView*>(import->content());
    ASSERT_NE(importView, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(import));
    EXPECT_EQ(importView->model().folder(), folder) << opening;
    EXPECT_EQ(importView->model().array(), array) << opening;
    import->close();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !import || !import->isVisible(); }));
    ASSERT_TRUE(pendingArrayImport);
  }
  pendingArrayImport.reset();
  setTalvenDialogs(nullptr);
}

}  // namespace array_recorder_window_test
