// The ZM-1 import window as the program registers it: opened by its id over the
// application's project, folders picked, a file moved up with Ctrl+Up, the
// import button enabled only with 19 files, and the import that stages the
// files into the project's tracks folder, fills the project, tells the program
// and closes the window.
#include "app/window_registry.h"
#include "arrays/zylia_import_model.h"
#include "arrays/zylia_import_view.h"
#include "core/slots.h"
#include "platform/audio_file.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace zylia_import_window_test {

namespace {

std::string recording(int count) {
  const std::string folder = testenv::scratchFolder("zylia-window/take");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (int i = 1; i <= count; ++i) {
    const std::string path = folder + "/cap_" + std::to_string(i) + ".wav";
    EXPECT_EQ(testenv::run("sox -n -r 48000 -c 1 -b 24 '" + path + "' synth 0.1 sine " + std::to_string(200 + 20 * i)),
              0);
  }
  return folder;
}

}  // namespace

TEST(ZyliaImportWiring, OpensByItsIdAndImportsIntoTheProjectsTracks) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  testenv::BundleLanguage english(QStringLiteral("en"));
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  int changes = 0;
  onProjectChanged.fill([&] { ++changes; });
  EditProject edit(makeDetachedEditContext());
  TALVENWindowRegistry windows{{[&edit] { return &edit; }, {}}};
  registerArrayWindows(windows);

  QPointer<TALVENSceneWindow> window = windows.open(QStringLiteral("zyliaImport"));
  ASSERT_TRUE(window);
  auto* view = qobject_cast<ZyliaImportView*>(window->content());
  ASSERT_NE(view, nullptr);
  EXPECT_GE(view->minimumWidth(), 860);
  EXPECT_GE(view->minimumHeight(), 560);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* importButton = view->findChild<QPushButton*>(QStringLiteral("import"));
  EXPECT_FALSE(importButton->isEnabled());
  EXPECT_FALSE(view->findChild<QPushButton*>(QStringLiteral("resetOrder"))->isEnabled());

  // 18 files: counted, not importable.
  script.folderAnswers.push_back(QString::fromStdString(recording(18)));
  QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pick")), Qt::LeftButton);
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("status"))->text(), "18 files: the ZM-1 needs exactly 19.");
  EXPECT_FALSE(importButton->isEnabled());

  // 19 files; the third moved up to capsule 2 with Ctrl+Up.
  const std::string take = recording(19);
  script.folderAnswers.push_back(QString::fromStdString(take));
  QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pick")), Qt::LeftButton);
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("status"))->text(), "19 files: ready to import.");
  EXPECT_TRUE(importButton->isEnabled());
  auto* list = view->findChild<QListWidget*>(QStringLiteral("files"));
  list->setCurrentRow(2);
  QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
  QWidget* row2 = list->itemWidget(list->item(1));
  EXPECT_EQ(row2->findChild<QLabel*>(QStringLiteral("name"))->text(), "cap_3.wav");
  EXPECT_EQ(row2->findChild<QLabel*>(QStringLiteral("direction"))->text(), "0° / 48°");

  const std::string project = testenv::scratchFolder("zylia-window/project");
  std::filesystem::remove_all(project);
  std::filesystem::create_directories(project);
  script.alertAnswers.push_back(0);
  script.folderAnswers.push_back(QString::fromStdString(project));
  QTest::mouseClick(importButton, Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !window; }));  // closed when done
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(edit.tracks().size(), 19u);
  EXPECT_EQ(edit.tracks()[1].filename, "cap_3.wav");
  EXPECT_EQ(edit.tracks()[1].name, "ZM-1 #2  0° / 48°");
  for (const auto& track : edit.tracks())
    EXPECT_TRUE(QFileInfo(QString::fromStdString(project + "/tracks/" + track.filename)).isFile()) << track.filename;
  setTalvenDialogs(nullptr);
  onProjectChanged.clear();
}

}  // namespace zylia_import_window_test
