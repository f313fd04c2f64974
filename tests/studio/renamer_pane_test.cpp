// The batch renamer in the running program: the Tools tab's "rename" button
// builds the pane, a dropped folder becomes rows classified by the shared
// dictionary, and Ctrl+E renames the files after the confirmation. Also the
// pictures of scripts/screens.sh, in English and German:
// tools-rename-empty.png (the pane as chosen) and tools-rename.png (a run
// named after roles: unchanged, collision, error and done rows).
#include "mainwindow/studio_content_view.h"
#include "program_fixture.h"
#include "stems/dictionary_store.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "tools/filetools/renamer_model.h"
#include "tools/filetools/renamer_view.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QTest>

namespace renamer_pane_test {

namespace {

// A folder of the named files, each holding its own name.
std::string folderOf(const std::string& name, std::initializer_list<const char*> files) {
  const std::string folder = testenv::scratchFolder("renamer_studio") + "/" + name;
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  for (const char* file : files) {
    QFile out(QString::fromStdString(folder + "/" + file));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
  }
  return folder;
}

QStringList filesIn(const std::string& folder) {
  return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void freshDictionary() {
  QFile::remove(TALVENDictionaryStore::fileURL());
  TALVENDictionaryStore::shared().reload();
}

}  // namespace

TEST(ToolsTab, TheRenameButtonBuildsTheRenamerThatRenamesADroppedFolder) {
  freshDictionary();
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  ToolsTabView* tab = testenv::reachToolsTab(studio.mainWindow());
  ASSERT_TRUE(tab);
  QTest::mouseClick(tab->button(QStringLiteral("rename")), Qt::LeftButton);
  EXPECT_EQ(tab->pane(), "rename");
  QPointer<RenamerView> pane = qobject_cast<RenamerView*>(tab->paneView());
  ASSERT_TRUE(pane);

  const std::string folder = folderOf("studio", {"Song_Kick.wav", "Song_Snare.aif", "Song_Notes.txt"});
  testenv::dropOn(*pane, testenv::fileURLs(std::vector<std::string>{folder}));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane->model().rows().size() == 2; }));
  EXPECT_EQ(pane->model().rows()[1].role, "snare");

  script.alertAnswers = {0};
  pane->table().setFocus();
  QTest::keyClick(&pane->table(), Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane->model().busy().isEmpty(); }));
  EXPECT_EQ(filesIn(folder), QStringList({"01_Kick.wav", "02_Snare.aif", "Song_Notes.txt"}));
  setTalvenDialogs(nullptr);
}

TEST(RenamerScreens, Pictures) {
  freshDictionary();
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    QTest::mouseClick(tab.button(QStringLiteral("rename")), Qt::LeftButton);
    auto* pane = qobject_cast<RenamerView*>(tab.paneView());
    ASSERT_TRUE(pane);
    testenv::saveScreen(view, QStringLiteral("tools-rename-empty") + suffix);

    // "Snare.wav" is there already, so the snare keeps its name with the error;
    // "Kick-2.wav" already has the name its collision gives it.
    const std::string folder =
        folderOf("shots", {"Kick.wav", "Kick-2.wav", "Song_Snare.wav", "Snare.wav", "Song_Pad L.wav", "Song_Pad R.wav",
                           "Song_Lead Vox.wav", "Song_Zzyzx.wav"});
    std::vector<std::string> files;
    for (const char* name :
         {"Kick.wav", "Kick-2.wav", "Song_Snare.wav", "Song_Pad L.wav", "Song_Pad R.wav", "Song_Lead Vox.wav", "Song_Zzyzx.wav"})
      files.push_back(folder + "/" + name);
    RenamerModel& model = pane->model();
    model.addFiles(files);
    model.setPattern("{Role}");
    model.setProject("Night Drive");
    script.alertAnswers = {0};
    model.run();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model.busy().isEmpty(); }));
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/Pad-2.wav")));
    testenv::saveScreen(view, QStringLiteral("tools-rename") + suffix);
  });
  setTalvenDialogs(nullptr);
}

}  // namespace renamer_pane_test
