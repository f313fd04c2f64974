// The toolbar's save and its Ctrl+S on the program's main view: inert without
// tracks, the export panel for a project never saved and then the same file
// without one, an opened package overwritten at once. unzip -t judges the
// packages written.
#include "file_flows_fixture.h"

#include "mainwindow/main_toolbar.h"
#include "mainwindow/tab_bar.h"

#include <QAction>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>

namespace {

class ToolbarSave : public FileFlows {
 protected:
  void SetUp() override {
    FileFlows::SetUp();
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
  static ::testing::AssertionResult zipIsWhole(const QString& path) {
    if (testenv::run("unzip -tq '" + path.toStdString() + "'") == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "unzip -t fails on " << path.toStdString();
  }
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

}  // namespace
