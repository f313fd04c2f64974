// The roads by which the main view opens, replaces, saves and copies the
// editing project, and the question before quitting, through the program's
// slots with scripted answers: which question comes with which texts and
// buttons, what each answer does, and that a save the user chose and that
// did not happen stops what was to follow.
#include "file_flows_fixture.h"

#include "core/slots_handover.h"
#include "mainwindow/package_completion.h"
#include "mainwindow/project_file_dialogs.h"
#include "support/permission_checks.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace file_flows_test {

namespace {

QStringList keys(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* key : list) out << QString::fromLatin1(key);
  return out;
}

std::string jqTitle(const QString& manifest) {
  return testenv::commandOutput("jq -r .package.title '" + manifest.toStdString() + "'");
}

}  // namespace

// Which question each command asks of an empty, a clean and a dirty project,
// answered with its last button ("cancel", or nothing at all).
TEST_F(FileFlows, EachCommandAsksByTheProjectsState) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const QString package = makePackage("asked", 1);
  enum class Command { open, newProject, quit };
  enum class Project { empty, clean, dirty };
  struct Case {
    Command command;
    Project project;
    const char* message;  // none: no question
    const char* information;
    QStringList buttons;
  };
  const QStringList openButtons = keys({"open_confirm_save", "open_confirm_discard", "cancel"});
  const std::vector<Case> cases{
      {Command::open, Project::clean, "open_confirm_title", "open_confirm_msg", openButtons},
      {Command::open, Project::dirty, "open_confirm_title", "open_confirm_msg", openButtons},
      {Command::newProject, Project::empty, nullptr, nullptr, {}},
      {Command::newProject, Project::clean, "new_confirm_title", "prof_new_ask", keys({"prof_new_go", "cancel"})},
      {Command::newProject, Project::dirty, "new_confirm_title", "quit_confirm_msg",
       keys({"new_confirm_save", "open_confirm_discard", "cancel"})},
      {Command::quit, Project::empty, nullptr, nullptr, {}},
      {Command::quit, Project::clean, nullptr, nullptr, {}},
      {Command::quit, Project::dirty, "quit_confirm_title", "quit_confirm_msg",
       keys({"quit_confirm_save", "open_confirm_discard", "cancel"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.command)) + "/" + std::to_string(static_cast<int>(c.project)));
    // Already in the create tab: the tab's hand-over is not what is looked at here.
    view->state().setTab(TALVENMainTab::create);
    edit->resetProject(edit->context().sessionFolder);
    edit->autosave();
    if (c.project != Project::empty) addTracks(1, c.project == Project::clean);
    script = {};
    if (c.message) script.alertAnswers = {static_cast<int>(c.buttons.size()) - 1};
    windowsOpened.clear();
    std::optional<bool> quits;
    switch (c.command) {
      case Command::open: onOpenURL(package); break;
      case Command::newProject: onNewProject(); break;
      case Command::quit: quits = onQuitGuard(); break;
    }
    if (!c.message) {
      EXPECT_TRUE(script.alertsShown.empty());
      // In the session folder a new project asks nothing more and opens the profile sheet.
      if (c.command == Command::newProject) {
        EXPECT_EQ(windowsOpened, QStringList{QStringLiteral("editProfile")});
      }
      if (c.command == Command::quit) {
        EXPECT_EQ(quits, std::optional<bool>(true));
      }
      continue;
    }
    ASSERT_EQ(script.alertsShown.size(), 1u);
    const TALVENAlert& alert = script.alertsShown.front();
    EXPECT_EQ(alert.message, QString::fromLatin1(c.message));
    EXPECT_EQ(alert.informativeText, QString::fromLatin1(c.information));
    EXPECT_EQ(alert.buttons, c.buttons);
    EXPECT_EQ(alert.escapeButton, c.buttons.size() - 1);
    // Cancelled: the project stays as it was.
    EXPECT_EQ(edit->tracks().size(), 1u);
    EXPECT_EQ(edit->dirty(), c.project == Project::dirty);
    EXPECT_TRUE(windowsOpened.isEmpty());
    if (c.command == Command::quit) {
      EXPECT_EQ(quits, std::optional<bool>(false));
    }
  }
}

TEST_F(FileFlows, OpeningReplacesAnEmptyProjectUnaskedAndSwitchesToTheCreateTab) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const QString package = makePackage("unasked", 2);
  view->state().setTab(TALVENMainTab::play);
  onOpenURL(package);
  ASSERT_TRUE(waitForOpen());
  EXPECT_EQ(view->state().tab(), TALVENMainTab::create);
  EXPECT_EQ(view->state().mode(), StudioContentState::Mode::edit);
  EXPECT_EQ(edit->tracks().size(), 2u);
  EXPECT_EQ(edit->title(), "Demo");
  EXPECT_FALSE(edit->lastError());
  EXPECT_EQ(TALVENPrefs::shared().recentProjects().value(0), package);
  // The player let go of the project before the open and is reset in its
  // order after it; the next play loads the opened project.
  const QStringList reset{QStringLiteral("stop"), QStringLiteral("reset"), QStringLiteral("close")};
  EXPECT_EQ(calls, reset + reset);
  EXPECT_FALSE(model->isPrepared());
}

TEST_F(FileFlows, OpeningInModeReactLoadsTheModelOnly) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const QString package = makePackage("react", 1);
  addTracks(1, false);
  view->state().setTab(TALVENMainTab::create);
  view->state().setMode(StudioContentState::Mode::react);
  onOpenURL(package);
  EXPECT_EQ(modelOpened, QStringList{package});
  EXPECT_TRUE(script.alertsShown.empty());
  EXPECT_EQ(edit->tracks().size(), 1u);
  EXPECT_TRUE(edit->dirty());
}

TEST_F(FileFlows, APackageHandedOverBeforeTheViewShowedOpensWithTheRegistration) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  pendingOpenURL = makePackage("pending", 3);
  onOpenURL.clear();
  registerSlots(*view);
  EXPECT_FALSE(pendingOpenURL);
  ASSERT_TRUE(waitForOpen());
  EXPECT_EQ(edit->tracks().size(), 3u);
}

// The save answer of the open question goes on only once a package was written.
TEST_F(FileFlows, OpenAfterSaveGoesOnOnlyWhenThePackageWasWritten) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const QString package = makePackage("other", 3);
  const QString lockedFolder = QString::fromStdString(folder() + "/locked");
  QDir().mkpath(lockedFolder);
  struct Case {
    const char* name;
    std::optional<QString> panelAnswer;
    bool opens;
  };
  const std::vector<Case> cases{
      {"panel cancelled", std::nullopt, false},
      {"write failed", lockedFolder + QStringLiteral("/mine.tlv"), false},
      {"written", QString::fromStdString(folder() + "/mine.tlv"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->resetProject(edit->context().sessionFolder);
    addTracks(1, true);  // the files written, then an edit not yet saved
    edit->markDirty();
    const QStringList before = projectFiles();
    script = {};
    script.alertAnswers = {0};
    script.fileAnswers = {c.panelAnswer};
    calls.clear();
    {
      PermissionChecks permissions;
      ::chmod(lockedFolder.toLocal8Bit().constData(), 0555);
      onOpenURL(package);
      ::chmod(lockedFolder.toLocal8Bit().constData(), 0755);
    }
    ASSERT_EQ(script.savePanelsShown.size(), 1u);
    if (!c.opens) {
      // Nothing opened: the project and its folder as they were.
      EXPECT_TRUE(calls.isEmpty());
      EXPECT_EQ(edit->tracks().size(), 1u);
      EXPECT_EQ(projectFiles(), before);
      EXPECT_TRUE(edit->isSessionFolder());
      EXPECT_EQ(view->state().tab(), TALVENMainTab::create);
      continue;
    }
    ASSERT_TRUE(waitForOpen());
    EXPECT_EQ(edit->tracks().size(), 3u);
    EXPECT_TRUE(QFile::exists(*c.panelAnswer));
  }
}

// The save answers of the quit and new-project questions stop playback so
// that the files are really written; a write that fails stops the command.
TEST_F(FileFlows, SaveBeforeQuitOrNewWritesWhilePlayingOrStops) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  struct Case {
    bool quit;
    bool writable;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(std::string(c.quit ? "quit" : "new") + (c.writable ? " writable" : " read-only"));
    const QString userFolder = QString::fromStdString(folder() + "/saved_" + (c.quit ? "q" : "n") +
                                                      (c.writable ? "w" : "r"));
    edit->resetProject(userFolder);
    addTracks(1, false);
    edit->setTitle("New Title");
    edit->markDirty();
    playing = true;
    script = {};
    script.alertAnswers = {0, 0};  // save; keep the folder
    windowsOpened.clear();
    std::optional<bool> quits;
    {
      PermissionChecks permissions;
      if (!c.writable) ::chmod(userFolder.toLocal8Bit().constData(), 0555);
      if (c.quit)
        quits = onQuitGuard();
      else
        onNewProject();
      ::chmod(userFolder.toLocal8Bit().constData(), 0755);
    }
    EXPECT_FALSE(playing);
    if (c.writable) {
      EXPECT_EQ(jqTitle(userFolder + QStringLiteral("/manifest.json")), "New Title\n");
      if (c.quit) {
        EXPECT_EQ(quits, std::optional<bool>(true));
      }
      if (!c.quit) {
        EXPECT_EQ(windowsOpened, QStringList{QStringLiteral("editProfile")});
      }
      continue;
    }
    EXPECT_TRUE(edit->dirty());
    EXPECT_EQ(edit->lastError(), std::optional<QString>(QStringLiteral("export_failed")));
    EXPECT_EQ(script.alertsShown.size(), 1u);  // no folder question after a failed save
    if (c.quit) {
      EXPECT_EQ(quits, std::optional<bool>(false));
    }
    EXPECT_EQ(edit->tracks().size(), 1u);
    EXPECT_TRUE(windowsOpened.isEmpty());
  }
}

TEST_F(FileFlows, QuitAnswersDiscardAndCancel) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  addTracks(1, false);
  script.alertAnswers = {1, 2, -1};
  EXPECT_EQ(onQuitGuard(), std::optional<bool>(true));
  EXPECT_EQ(onQuitGuard(), std::optional<bool>(false));
  EXPECT_EQ(onQuitGuard(), std::optional<bool>(false));  // closed otherwise: as cancel
  EXPECT_TRUE(edit->dirty());
}

// Packages written by the copy panel and by the save: whole stored zips that
// name the manifest; the copy leads the recent projects, the export does not.
TEST_F(FileFlows, DuplicateAndSaveWritePackagesWithTheirProposedNames) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  for (const char* tool : {"unzip", "zipinfo", "jq"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  addTracks(2, false);
  struct Name {
    std::string title;
    QString copy;
    QString exported;
  };
  for (const Name& n : {Name{"Demo", "Demo Copy", "Demo.tlv"}, Name{"", "talven Project Copy", "untitled.tlv"},
                        Name{"x.tlv", "x.tlv Copy", "x.tlv.tlv"}}) {
    edit->setTitle(n.title);
    script = {};
    script.fileAnswers = {std::nullopt, std::nullopt};
    onDuplicateProject();
    saveProject(*view);
    ASSERT_EQ(script.savePanelsShown.size(), 2u);
    EXPECT_EQ(script.savePanelsShown[0].proposedName, n.copy);
    EXPECT_EQ(script.savePanelsShown[0].message, QStringLiteral("panel_duplicate"));
    EXPECT_EQ(script.savePanelsShown[1].proposedName, n.exported);
    EXPECT_EQ(script.savePanelsShown[1].message, QStringLiteral("panel_export_tlv"));
    for (const TALVENFilePanel& panel : script.savePanelsShown)
      EXPECT_EQ(panel.nameFilters, QStringList{QStringLiteral("*.tlv")});
  }
  // A cancelled export leaves no file: the next save asks again.
  EXPECT_FALSE(edit->currentFileURL());

  edit->setTitle("Demo");
  const QString exported = QString::fromStdString(folder() + "/exported.tlv");
  const QString copy = QString::fromStdString(folder() + "/copy.tlv");
  script = {};
  script.fileAnswers = {exported, copy};
  saveProject(*view);
  EXPECT_EQ(edit->currentFileURL(), std::optional<QString>(exported));
  EXPECT_FALSE(TALVENPrefs::shared().recentProjects().contains(exported));
  edit->markDirty();
  saveProject(*view);  // to the same file, without a panel
  EXPECT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_FALSE(edit->dirty());
  onDuplicateProject();
  EXPECT_EQ(edit->currentFileURL(), std::optional<QString>(copy));
  EXPECT_EQ(TALVENPrefs::shared().recentProjects().value(0), copy);
  for (const QString& file : {exported, copy}) {
    SCOPED_TRACE(file.toStdString());
    const std::string path = file.toStdString();
    EXPECT_NE(testenv::commandOutput("unzip -t '" + path + "'").find("No errors detected"), std::string::npos);
    const std::string listing = testenv::commandOutput("zipinfo '" + path + "' | grep '^[-d]'");
    EXPECT_EQ(testenv::commandOutput("zipinfo '" + path + "' | grep -c '^[-d]'"),
              testenv::commandOutput("zipinfo '" + path + "' | grep '^[-d]' | grep -c ' stor '"))
        << listing;
    EXPECT_EQ(testenv::commandOutput("unzip -p '" + path + "' manifest.json | jq -r .package.title"), "Demo\n");
  }
}

// The folder question outside the session folder: its texts, and what becomes
// of the folder (kept, or in the desktop's Trash, which trash-list lists).
TEST_F(FileFlows, NewProjectAsksAboutAUserFolderAndTrashesItWhenChosen) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("trash-list"));
  for (const int answer : {2, 0, 1}) {
    SCOPED_TRACE(answer);
    const QString userFolder = QDir::homePath() + QStringLiteral("/Projects/Mine") + QString::number(answer);
    edit->resetProject(userFolder);
    addTracks(2, true);
    const int64_t fileCount = edit->projectFolderFileCount();
    script = {};
    script.alertAnswers = {0, answer};  // go on; the folder's answer
    windowsOpened.clear();
    onNewProject();
    ASSERT_EQ(script.alertsShown.size(), 2u);
    const TALVENAlert& alert = script.alertsShown[1];
    EXPECT_EQ(alert.style, TALVENAlert::Style::warning);
    EXPECT_EQ(alert.message, QStringLiteral("folder_ask_title"));
    EXPECT_EQ(alert.informativeText, userFolder + QStringLiteral("|") + QString::number(fileCount));
    EXPECT_EQ(alert.buttons, keys({"folder_keep", "folder_trash", "cancel"}));
    EXPECT_EQ(alert.destructiveButton, 1);
    const std::string trash = testenv::commandOutput("trash-list");
    if (answer == 2) {
      EXPECT_EQ(edit->tracks().size(), 2u);
      EXPECT_EQ(edit->projectDir(), userFolder);
      EXPECT_TRUE(windowsOpened.isEmpty());
      continue;
    }
    EXPECT_TRUE(edit->tracks().empty());
    EXPECT_NE(edit->projectDir(), userFolder);
    EXPECT_EQ(windowsOpened, QStringList{QStringLiteral("editProfile")});
    EXPECT_EQ(QFileInfo::exists(userFolder), answer == 0);
    EXPECT_EQ(trash.find(userFolder.toStdString()) != std::string::npos, answer == 1) << trash;
  }
}

TEST_F(FileFlows, TheStemSplitQuestionDecidesAboutTheOpenedRoles) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const QString withRoles = makePackage("roles", 2, "Stems", "vocals");
  const QString plain = makePackage("plain", 2);
  struct Case {
    int answer;
    bool stemSplit;
    size_t tracks;
    bool rolesKept;
  };
  for (const Case c : {Case{0, true, 2, true}, Case{1, false, 2, false}, Case{2, false, 0, false}}) {
    SCOPED_TRACE(c.answer);
    edit->resetProject(edit->context().sessionFolder);  // no tracks: the open asks nothing
    edit->setIsStemSplit(!c.stemSplit);
    script = {};
    script.alertAnswers = {c.answer};
    calls.clear();
    onOpenURL(withRoles);
    ASSERT_TRUE(waitForOpen());
    ASSERT_EQ(script.alertsShown.size(), 1u);
    EXPECT_EQ(script.alertsShown[0].message, QStringLiteral("stemsplit_ask_title"));
    EXPECT_EQ(script.alertsShown[0].informativeText, QStringLiteral("stemsplit_ask_msg"));
    EXPECT_EQ(script.alertsShown[0].buttons, keys({"stemsplit_ask_yes", "stemsplit_ask_no", "cancel"}));
    EXPECT_EQ(edit->isStemSplit(), c.stemSplit);
    EXPECT_EQ(edit->tracks().size(), c.tracks);
    EXPECT_EQ(edit->hasStemRoles(), c.rolesKept);
    if (c.tracks == 0) {
      EXPECT_TRUE(hub.scene.order.empty());
    }
  }
  // A package without roles asks nothing and clears the flag of the one before.
  edit->resetProject(edit->context().sessionFolder);
  edit->setIsStemSplit(true);
  script = {};
  calls.clear();
  onOpenURL(plain);
  ASSERT_TRUE(waitForOpen());
  EXPECT_TRUE(script.alertsShown.empty());
  EXPECT_FALSE(edit->isStemSplit());
}

TEST_F(FileFlows, ImportTakesThePanelsFilesInOrder) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  script.fileAnswers = {soxFile("first"), std::nullopt};
  onImportAudio();
  onImportAudio();  // cancelled
  ASSERT_EQ(script.openPanelsShown.size(), 2u);
  EXPECT_EQ(script.openPanelsShown[0].nameFilters, QStringList{QStringLiteral("*.wav *.m4a *.aac")});
  EXPECT_EQ(script.openPanelsShown[0].message, QStringLiteral("panel_import_audio"));
  ASSERT_EQ(edit->tracks().size(), 1u);
  EXPECT_EQ(QFileInfo(QString::fromStdString(edit->tracks()[0].filename)).completeBaseName(), QStringLiteral("first"));

  script = {};
  script.fileAnswers = {std::nullopt};
  onOpenProject();
  ASSERT_EQ(script.openPanelsShown.size(), 1u);
  EXPECT_EQ(script.openPanelsShown[0].nameFilters, QStringList{QStringLiteral("*.tlv")});
  EXPECT_EQ(script.openPanelsShown[0].message, QStringLiteral("panel_open_tlv"));
}

}  // namespace file_flows_test
