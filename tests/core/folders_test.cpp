/*
 * Checks where the application keeps its folders, which paths count as its own, and what happens
 * when items are removed, when a project folder is chosen and when a private folder is made. The
 * paths lie under the test's scratch root, and most tests run a table of cases against the real
 * file system. Ownership decides removal: removeOrTrash deletes the application's own items and
 * moves the user's to the trash, while removeFileItem deletes either kind. Log output is captured
 * where silence or a warning is part of the result.
 */
#include "core/folders.h"

#include "core/localized_text.h"
#include "scripted_dialogs.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace folders_test {
namespace {

QString root() { return testenv::scratchRoot(); }

// Makes the missing parent folders first, since opening a file does not create them, then writes a
// few bytes and hands the path back.
QString makeFile(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("data");
  return path;
}

}  // namespace

TEST(Folders, Locations) {
  // The name carries the effective user id, so users sharing one temporary folder get separate
  // ones: id 1000 gives "talven-1000/". The path ends in a slash, so names can be appended
  // directly; the support and studio folders have none.
  EXPECT_EQ(talvenTempFolder(), root() + "/tmp/talven-" + QString::number(::geteuid()) + "/");
  // Keeps just the read and enter bits of the group and of others; none may be left.
  EXPECT_EQ(QFileInfo(talvenTempFolder()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup |
                                                          QFileDevice::ExeOther | QFileDevice::ExeGroup),
            QFileDevice::Permissions());
  EXPECT_EQ(talvenSupportFolder(), root() + "/data/TALVEN");
  // The support folder must exist as soon as its path has been handed out.
  EXPECT_TRUE(QFileInfo(talvenSupportFolder()).isDir());
  EXPECT_EQ(talvenStudioFolder(), root() + "/data/TALVEN Studio");
}

TEST(Folders, OwnershipComparesWholePathComponents) {
  // A matching start is not enough: "TALVEN Studio2" and "tmpx" merely begin like owned folders
  // and are refused. Paths are resolved before comparing, so "tmp/../Music/take.wav" ends up
  // outside and "Music/../tmp/take.wav" inside. The settings folder is not owned, nor is an empty
  // path.
  const std::pair<QString, bool> cases[] = {
      {talvenTempFolder() + "cache/k/manifest.json", true},
      {root() + "/tmp/talven-0", true},
      {root() + "/tmp/other-app/file", true},
      {root() + "/data/TALVEN Studio/session/spatial.json", true},
      {root() + "/data/TALVEN Studio", true},
      {root() + "/cache/thumbs/a.png", true},
      {root() + "/data/TALVEN Studio Backup/song.wav", false},
      {root() + "/data/TALVEN Studio2", false},
      {root() + "/tmpx/file", false},
      {root() + "/cachedir/file", false},
      {root() + "/data/TALVEN/preferences.json", false},
      {root() + "/data/talven/logs/report.txt", false},
      {root() + "/tmp/../Music/take.wav", false},
      {root() + "/Music/../tmp/take.wav", true},
      {talvenTempFolder(), true},
      {"", false},
  };
  for (const auto& [path, owned] : cases) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(isAppOwnedPath(path), owned);
  }
}

TEST(Folders, RemoveDeletesOwnedFilesAndTrashesTheUsers) {
  // The trash has two parts: "files" holds the item itself, "info" a small text file of the same
  // name with ".trashinfo" added.
  const QString trash = root() + "/data/Trash";
  struct Case {
    const char* name;
    QString path;
    bool folder;
    bool trashed;
  };
  const Case cases[] = {
      {"scratch file", talvenTempFolder() + "scratch/a.wav", false, false},
      {"cache folder", root() + "/cache/talven-thumbs", true, false},
      {"studio file", root() + "/data/TALVEN Studio/presets/p.json", false, false},
      {"user music", root() + "/Music/take1.wav", false, true},
      {"settings file", root() + "/data/TALVEN/prefs-copy.json", false, true},
      {"sibling of the studio folder", root() + "/data/TALVEN Studio Backup/mix.wav", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder case gets a nested file, so removal has to cope with a folder that is not empty.
    if (c.folder)
      makeFile(c.path + "/inner/x.bin");
    else
      makeFile(c.path);
    const QString name = QFileInfo(c.path).fileName();
    // Capture starts after the files are made, so the lines belong to the removal alone.
    LogCapture log;
    EXPECT_TRUE(removeOrTrash(c.path));
    const auto lines = log.lines();
    EXPECT_FALSE(QFileInfo::exists(c.path));
    // The item is gone from its place in either case; its presence in the trash tells a move from
    // a deletion.
    EXPECT_EQ(QFileInfo::exists(trash + "/files/" + name), c.trashed);
    if (c.trashed) {
      QFile info(trash + "/info/" + name + ".trashinfo");
      ASSERT_TRUE(info.open(QIODevice::ReadOnly));
      const QByteArray text = info.readAll();
      EXPECT_TRUE(text.startsWith("[Trash Info]\n")) << text.toStdString();
      EXPECT_TRUE(text.contains("DeletionDate="));
      // Moving a user's item logs exactly one line with its full path, while deleting an owned one
      // logs nothing. The count is asserted because lines[0] is read next.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(lines[0].ends_with("[⚠️ TALVEN WARNING] Nutzerpfad -> Papierkorb: " + c.path.toStdString() + " ok"));
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }

  LogCapture log;
  // A path that does not exist counts as removed: the result is true and nothing is logged.
  EXPECT_TRUE(removeOrTrash(root() + "/Music/never-there.wav"));
  EXPECT_TRUE(log.lines().empty());
}

// Permanent removal anywhere, the user's folders too: a folder goes with its
// contents, a link goes without what it points to, a missing path is no error.
TEST(Folders, RemoveFileItemDeletesPermanently) {
  const QString folder = root() + "/Music/render-tmp";
  makeFile(folder + "/inner/x.bin");
  const QString kept = root() + "/Music/kept.wav";
  makeFile(kept);
  const QString link = root() + "/Music/link.wav";
  ASSERT_TRUE(QFile::link(kept, link));
  LogCapture log;
  EXPECT_TRUE(removeFileItem(folder));
  EXPECT_TRUE(removeFileItem(link));
  EXPECT_TRUE(removeFileItem(root() + "/Music/never-there.wav"));
  EXPECT_FALSE(QFileInfo::exists(folder));
  // Asks about the link itself, because exists() would follow it to its target. The next check
  // shows that the target was left alone.
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(kept));
  // This path is the user's, so removeOrTrash would have moved it here; removeFileItem must not.
  EXPECT_FALSE(QFileInfo::exists(root() + "/data/Trash/files/render-tmp"));
  EXPECT_TRUE(log.lines().empty());
}

TEST(Folders, ProjectFolderQuestion) {
  // Texts come back as their own keys, so buttons can be compared by key. The one message with
  // placeholders gets a short pattern, which shows the path and the count put in.
  languageLookup.fill([](const QString& key) {
    return key == "proj_folder_nonempty_msg" ? QString("%@ holds %d items") : key;
  });
  const QString empty = root() + "/projects/empty";
  const QString hidden = root() + "/projects/hidden";
  const QString full = root() + "/projects/full";
  QDir().mkpath(empty);
  // A folder holding nothing but hidden entries is treated as empty and taken without a second
  // question.
  makeFile(hidden + "/.DS_Store");
  makeFile(full + "/a.wav");
  makeFile(full + "/b.wav");
  // Not counted either: the folder has three files, but the alert must say "holds 2 items".
  makeFile(full + "/.hidden");

  struct Case {
    const char* name;
    std::deque<int> alerts;
    std::deque<std::optional<QString>> folders;
    std::optional<QString> result;
    size_t alertsShown;
  };
  // Alert answers are button indexes. In the first alert 0 goes on and 1 cancels; in the second 0
  // picks another folder, 1 uses the full one and 2 cancels. So {0, 0} with {full, empty} goes on,
  // chooses full, asks again, chooses empty and returns it after two alerts.
  const Case cases[] = {
      {"stop alert cancelled", {1}, {}, std::nullopt, 1},
      {"panel cancelled", {0}, {std::nullopt}, std::nullopt, 1},
      {"empty folder", {0}, {empty}, empty, 1},
      {"only hidden entries", {0}, {hidden}, hidden, 1},
      {"full folder used anyway", {0, 1}, {full}, full, 2},
      {"full folder, then another", {0, 0}, {full, empty}, empty, 2},
      {"full folder cancelled", {0, 2}, {full}, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDialogs::Script script{c.alerts, c.folders, {}, 0};
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    EXPECT_EQ(askForProjectFolder(), c.result);
    // Both queues must be used up, which shows that the question neither stopped early nor skipped
    // a step.
    EXPECT_TRUE(script.alertAnswers.empty());
    EXPECT_TRUE(script.folderAnswers.empty());
    ASSERT_EQ(script.alertsShown.size(), c.alertsShown);
    const TALVENAlert& stop = script.alertsShown[0];
    EXPECT_EQ(stop.style, TALVENAlert::Style::critical);
    EXPECT_EQ(stop.buttons, (QStringList{"proj_folder_stop_go", "cancel"}));
    if (c.alertsShown == 2) {
      const TALVENAlert& second = script.alertsShown[1];
      EXPECT_EQ(second.informativeText, full + " holds 2 items");
      EXPECT_EQ(second.buttons, (QStringList{"proj_folder_pick_other", "proj_folder_use_anyway", "cancel"}));
      // Index 1 is "proj_folder_use_anyway", the choice marked as destructive.
      EXPECT_EQ(second.destructiveButton, 1);
    }
  }
  // The dialogs and the text lookup are shared by the process, so both are reset for the tests
  // that follow.
  setTalvenDialogs(nullptr);
  languageLookup.clear();
}

// Where the private folder's name is taken by something else, it is refused; a
// missing one is made closed to everyone else. (A folder of another user is one
// of the outside inputs of the package tests.)
TEST(Folders, PrivateFolderIsMadeOrRefused) {
  const QString parent = root() + "/private/";
  QDir().mkpath(parent);
  struct Case {
    const char* name;
    // Puts something, or nothing, at the path before the private folder is requested there.
    std::function<void(const QString& path)> plant;
    bool accepted;
  };
  const Case cases[] = {
      {"missing", [](const QString&) {}, true},
      {"ours, closed", [](const QString& path) { QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }, true},
      {"open to others", [](const QString& path) { QDir().mkdir(path, QFileDevice::Permissions(0x7777)); }, false},
      {"a link to a folder of ours",
       [&](const QString& path) {
         // The target is itself a closed folder of ours, so the link alone can be the reason for
         // the refusal.
         QDir().mkdir(parent + "target");
         QFile::setPermissions(parent + "target", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
         QFile::link(parent + "target", path);
       },
       false},
      {"a file", [](const QString& path) { makeFile(path); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Turns the case's name into a folder name of its own, so that cases do not meet: "ours,
    // closed" becomes "base-ours_closed".
    const QString name = QStringLiteral("base-") + QString::fromLatin1(c.name).replace(' ', '_').remove(',');
    c.plant(parent + name);
    LogCapture log;
    const std::optional<QString> folder = privateFolderIn(parent, name);
    EXPECT_EQ(folder.has_value(), c.accepted);
    // A refusal leaves one log line, an accepted folder none.
    EXPECT_EQ(log.startingWith("Temp-Ordner verweigert").size(), c.accepted ? 0u : 1u);
    if (folder) {
      EXPECT_EQ(*folder, parent + name + "/");
      // Removes the owner's bits, and the user bits that Qt reports for the current user; what
      // remains would be access for the group or others, and there must be none.
      EXPECT_EQ(QFileInfo(*folder).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                     QFileDevice::WriteUser | QFileDevice::ExeUser),
                QFileDevice::Permissions());
    }
  }
}

}  // namespace folders_test
