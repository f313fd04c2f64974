// The toolbar's save and the File menu's Ctrl+S on the program's main view:
// inert without tracks, the export panel for a project never saved and then
// the same file without one, an opened package overwritten at once; the menu
// and the shortcuts card name the same key for it. unzip -t judges the
// packages written.
#include "file_flows_fixture.h"

#include "app/app_commands.h"
#include "app/shortcut_table.h"
#include "mainwindow/main_toolbar.h"
#include "mainwindow/tab_bar.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace toolbar_save_test {

namespace {

class ToolbarSave : public FileFlows {
 protected:
  void SetUp() override {
    FileFlows::SetUp();
    // The program's menu bar, whose shortcuts work from every window.
    commands = std::make_unique<TALVENAppCommands>(*bar, TALVENPrefs::shared(), TALVENCommandServices{});
    menuWindow.show();
    view->resize(1040, 680);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    selectTab(view->state(), TALVENMainTab::create);
  }
  void pressCtrlS() { QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier); }
  void clickSave() {
    QWidget* button = view->toolbar().widgetForAction(view->toolbar().action(QStringLiteral("save")));
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The File menu's items that Ctrl+S triggers.
  std::vector<QAction*> ctrlSItems() const {
    std::vector<QAction*> items;
    for (QAction* menu : bar->actions())
      if (menu->menu())
        for (QAction* item : menu->menu()->actions())
          if (item->shortcut() == QKeySequence(QStringLiteral("Ctrl+S"))) items.push_back(item);
    return items;
  }
  static ::testing::AssertionResult zipIsWhole(const QString& path) {
    if (testenv::run("unzip -tq '" + path.toStdString() + "'") == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "unzip -t fails on " << path.toStdString();
  }

  QWidget menuWindow;
  QMenuBar* bar = new QMenuBar(&menuWindow);
  std::unique_ptr<TALVENAppCommands> commands;
};

TEST_F(ToolbarSave, NeverSavedAsksOnceThenWritesTheSameFile) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("unzip"));
  // No tracks: the button is disabled and the key does nothing.
  EXPECT_FALSE(view->toolbar().action(QStringLiteral("save"))->isEnabled());
  pressCtrlS();
  EXPECT_TRUE(script.savePanelsShown.empty());

  addTracks(2, false);
  const QString exported = QString::fromStdString(folder() + "/toolbar.tlv");
  QFile::remove(exported);
  script.fileAnswers = {exported};
  pressCtrlS();
  ASSERT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_EQ(script.savePanelsShown[0].message, QStringLiteral("panel_export_tlv"));
  EXPECT_EQ(edit->currentFileURL(), std::optional<QString>(exported));
  EXPECT_TRUE(zipIsWhole(exported));

  edit->importAudioFile(soxFile("third"));
  clickSave();  // the same file, no panel
  EXPECT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_FALSE(edit->dirty());
  EXPECT_TRUE(zipIsWhole(exported));
  std::string entries;
  testenv::run("unzip -Z1 '" + exported.toStdString() + "' | grep -c '^tracks/.'", &entries);
  EXPECT_EQ(entries, "3\n");
}

TEST_F(ToolbarSave, AnOpenedPackageIsOverwrittenAtOnce) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("unzip"));
  const QString package = makePackage("opened", 1);
  onOpenURL(package);
  ASSERT_TRUE(waitForOpen());
  ASSERT_EQ(edit->currentFileURL(), std::optional<QString>(package));
  edit->importAudioFile(soxFile("added"));
  const qint64 before = QFileInfo(package).size();
  pressCtrlS();
  EXPECT_TRUE(script.savePanelsShown.empty());
  EXPECT_FALSE(edit->dirty());
  EXPECT_GT(QFileInfo(package).size(), before);
  EXPECT_TRUE(zipIsWhole(package));
}

TEST_F(ToolbarSave, TheMenuAndTheShortcutsCardGiveCtrlSToThePackageSave) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::vector<QAction*> items = ctrlSItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->text(), QStringLiteral("save"));  // the texts are the keys here
  bool onTheCard = false;
  for (const TALVENShortcutSection& section : shortcutSections())
    for (const TALVENShortcutRow& row : section.rows)
      if (row.keys == QLatin1String("Ctrl+S")) onTheCard = row.descriptionKey == QLatin1String("sc_save");
  EXPECT_TRUE(onTheCard);
  // The item is the toolbar's save: a project never saved asks where.
  addTracks(1, false);
  script.fileAnswers = {QString::fromStdString(folder() + "/menu.tlv")};
  items[0]->trigger();
  ASSERT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_EQ(script.savePanelsShown[0].message, QStringLiteral("panel_export_tlv"));
}

}  // namespace

}  // namespace toolbar_save_test
