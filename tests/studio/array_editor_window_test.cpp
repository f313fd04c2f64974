// The array editor window as the program registers it: opened from the import
// hub's card and from the array import window's edit button, reading the
// library when it shows.
#include "app/window_registry.h"
#include "arrays/array_editor_model.h"
#include "arrays/array_editor_view.h"
#include "arrays/array_import_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "import_hub_card.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace array_editor_window_test {

// Takes two routes to the same editor window in turn: first the hub card, then the edit button of
// the import window. The registry is asked for the window after each, and the cast of its content
// proves that the editor view was built.
TEST(ArrayEditorWiring, OpensFromTheHubCardAndTheImportWindow) {
  // Arrays left in the library by an earlier run would be read along with the built-in ones and
  // break the size comparison below.
  QDir(TALVENMicArray::libraryFolder()).removeRecursively();
  testenv::BundleLanguage english(QStringLiteral("en"));
  EditProject edit(makeDetachedEditContext());
  TALVENWindowRegistry windows{{[&edit] { return &edit; }, {}}};
  registerImportHubWindow(windows);
  registerArrayWindows(windows);

  // A fatal failure inside the helper returns only from the helper, so this macro is what ends the
  // test before a missing window is used.
  ASSERT_NO_FATAL_FAILURE(clickImportHubCard(windows, "imp_arred"));
  QPointer<TALVENSceneWindow> window = windows.window(QStringLiteral("arrayEditor"));
  ASSERT_TRUE(window);
  auto* view = qobject_cast<ArrayEditorView*>(window->content());
  ASSERT_NE(view, nullptr);
  EXPECT_GE(view->minimumWidth(), 760);
  EXPECT_GE(view->minimumHeight(), 560);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(view->model().all().size(), TALVENMicArray::builtIns().size());
  EXPECT_EQ(view->findChild<QComboBox*>(QStringLiteral("picker"))->count(), 6);
  // Closed before the second route, so the visibility check at the end can only pass if the edit
  // button showed the editor again.
  window->close();

  windows.open(QStringLiteral("arrayImport"));
  auto* import = qobject_cast<ArrayImportView*>(windows.window(QStringLiteral("arrayImport"))->content());
  ASSERT_NE(import, nullptr);
  QTest::mouseClick(import->findChild<QToolButton*>(QStringLiteral("editArrays")), Qt::LeftButton);
  window = windows.window(QStringLiteral("arrayEditor"));
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  ASSERT_NE(qobject_cast<ArrayEditorView*>(window->content()), nullptr);
}

}  // namespace array_editor_window_test
