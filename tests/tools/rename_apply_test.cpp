// Carrying out the renamer's plan on files in a scratch folder: a swap in one
// folder through the hidden names, a new name taken on disk (the file stays,
// the other file is untouched), a move back that fails too (the hidden name
// is reported), copies into one folder from two folders and back into the
// sources' own folder (nothing replaced, nothing removed), the progress and
// log lines, what a second run does, and the report.
#include "core/log.h"
#include "platform/rename_no_replace.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/filetools/rename_apply.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace rename_apply_test {

namespace {

std::string freshFolder(const std::string& name) {
  const std::string folder = testenv::scratchFolder("rename_apply") + "/" + name;
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}

void put(const std::string& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QByteArray bytesOf(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const std::string& folder) {
  return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A row of a file made with its own name as content, planned to newName.
TLVRenameRow planned(const std::string& path, const std::string& newName, bool make = true) {
  TLVRenameRow r;
  r.url = path;
  r.oldName = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  r.ext = QFileInfo(QString::fromStdString(path)).suffix().toStdString();
  r.newName = newName;
  if (make) put(path, QByteArray::fromStdString(r.oldName));
  return r;
}

TLVRenameSetup copying() {
  TLVRenameSetup setup;
  setup.copyInstead = true;
  return setup;
}

using Reports = std::vector<std::pair<QString, double>>;
ToolProgress recordInto(Reports& reports) {
  return [&reports](const QString& text, double fraction) { reports.emplace_back(text, fraction); };
}

TEST(RenameApply, NamesSwapInOneFolderThroughHiddenNames) {
  testenv::BundleLanguage english{QStringLiteral("en")};
  const std::string f = freshFolder("swap");
  LogCapture log;
  Reports reports;
  std::vector<TLVRenameRow> rows{planned(f + "/a.wav", "b.wav"), planned(f + "/b.wav", "a.wav"),
                                 planned(f + "/c.wav", "c.wav")};
  rows = applyRenames(rows, std::nullopt, {}, recordInto(reports));
  EXPECT_EQ(bytesOf(f + "/a.wav"), "b.wav");
  EXPECT_EQ(bytesOf(f + "/b.wav"), "a.wav");
  EXPECT_EQ(entries(f), QStringList({"a.wav", "b.wav", "c.wav"}));  // no hidden name left
  EXPECT_TRUE(rows[0].done && rows[1].done);
  EXPECT_FALSE(rows[2].done);
  EXPECT_EQ(rows[0].url, f + "/b.wav");
  EXPECT_EQ(rows[0].oldName, "b.wav");
  EXPECT_EQ(rows[0].err, "");
  EXPECT_EQ(reports, (Reports{{"b.wav", 0.0}, {"a.wav", 0.5}, {"", 1.0}}));
  EXPECT_EQ(log.startingWith("Renamer:"), (std::vector<std::string>{"Renamer: 2 von 2 Dateien umbenannt"}));

  // Renamed rows are no candidates any more: a second run does nothing at all.
  LogCapture again;
  reports.clear();
  const std::vector<TLVRenameRow> second = applyRenames(rows, std::nullopt, {}, recordInto(reports));
  EXPECT_EQ(second, rows);
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(again.startingWith("Renamer:").empty());
}

TEST(RenameApply, ANameTakenOnDiskIsNeverReplaced) {
  const std::string f = freshFolder("taken");
  put(f + "/c.wav", "the other file");
  std::vector<TLVRenameRow> rows{planned(f + "/b.wav", "c.wav"), planned(f + "/d.wav", "e.wav")};
  rows = applyRenames(rows, std::nullopt, {});
  EXPECT_EQ(bytesOf(f + "/c.wav"), "the other file");
  EXPECT_EQ(bytesOf(f + "/b.wav"), "b.wav");
  EXPECT_FALSE(rows[0].done);
  EXPECT_EQ(rows[0].err, std::strerror(EEXIST));
  EXPECT_EQ(rows[0].url, f + "/b.wav");
  EXPECT_TRUE(rows[1].done);
  EXPECT_EQ(entries(f), QStringList({"b.wav", "c.wav", "e.wav"}));
  // A failed row waits for its row to be built anew.
  EXPECT_EQ(renameCandidates(rows), std::vector<size_t>{});

  // A file that is gone fails in the first step, alone.
  std::vector<TLVRenameRow> gone{planned(f + "/nothing.wav", "x.wav", false)};
  gone = applyRenames(gone, std::nullopt, {});
  EXPECT_EQ(gone[0].err, std::strerror(ENOENT));
}

TEST(RenameApply, AFailedMoveBackNamesTheHiddenFile) {
  testenv::BundleLanguage english{QStringLiteral("en")};
  const std::string f = freshFolder("back");
  put(f + "/y.wav", "in the way");
  // The move back to the old name fails as well.
  const RenameMove move = [&f](const std::string& from, const std::string& to) {
    if (to == f + "/x.wav") {
      errno = EACCES;
      return false;
    }
    return renameNoReplace(from, to);
  };
  LogCapture log;
  std::vector<TLVRenameRow> rows = applyRenames({planned(f + "/x.wav", "y.wav")}, std::nullopt, {}, {}, move);
  QStringList hidden = QDir(QString::fromStdString(f)).entryList({".talven_ren_*"}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(hidden.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\.talven_ren_[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$)"))
                  .match(hidden[0])
                  .hasMatch())
      << hidden[0].toStdString();
  EXPECT_EQ(bytesOf(f + "/" + hidden[0].toStdString()), "x.wav");
  EXPECT_EQ(bytesOf(f + "/y.wav"), "in the way");
  EXPECT_FALSE(rows[0].done);
  EXPECT_NE(rows[0].err.find(std::strerror(EEXIST)), std::string::npos) << rows[0].err;
  EXPECT_NE(rows[0].err.find(f + "/" + hidden[0].toStdString()), std::string::npos) << rows[0].err;
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Renamer: x.wav bleibt als " + f + "/" + hidden[0].toStdString() + " — " +
                                                 std::strerror(EEXIST)));
}

TEST(RenameApply, CopiesNeverReplaceAnythingAndLeaveTheSourcesAlone) {
  const std::string root = freshFolder("copy");
  const std::string out = root + "/out/new";  // made with its parents
  Reports reports;
  LogCapture log;
  std::vector<TLVRenameRow> rows{planned(root + "/x/k.wav", "01_Kick.wav"), planned(root + "/y/k.wav", "01_Kick.wav"),
                                 planned(root + "/y/s.wav", "02_Snare.wav")};
  rows = applyRenames(rows, out, copying(), recordInto(reports));
  EXPECT_EQ(entries(out), QStringList({"01_Kick-2.wav", "01_Kick.wav", "02_Snare.wav"}));
  EXPECT_EQ(bytesOf(out + "/01_Kick.wav"), "k.wav");
  EXPECT_EQ(bytesOf(root + "/x/k.wav"), "k.wav");
  EXPECT_EQ(bytesOf(root + "/y/k.wav"), "k.wav");
  EXPECT_EQ(rows[1].newName, "01_Kick-2.wav");
  EXPECT_TRUE(rows[1].collision);
  // Copies keep their rows' files.
  for (const TLVRenameRow& r : rows) EXPECT_TRUE(r.done);
  EXPECT_EQ(rows[0].url, root + "/x/k.wav");
  EXPECT_EQ(rows[0].oldName, "k.wav");
  EXPECT_EQ(reports, (Reports{{"01_Kick.wav", 0.0}, {"01_Kick.wav", 1.0 / 3}, {"02_Snare.wav", 2.0 / 3}, {"", 1.0}}));
  EXPECT_EQ(log.startingWith("Renamer:"), (std::vector<std::string>{"Renamer: 3 von 3 Dateien kopiert"}));

  // Copied rows stay candidates; a second copy finds the first ones there.
  rows = applyRenames(rows, out, copying());
  EXPECT_EQ(rows[2].newName, "02_Snare-2.wav");
  EXPECT_EQ(bytesOf(out + "/02_Snare.wav"), "s.wav");

  // Copies into the sources' own folder: a→b and b→a replace neither source.
  const std::string f = freshFolder("copy_home");
  std::vector<TLVRenameRow> swap{planned(f + "/a.wav", "b.wav"), planned(f + "/b.wav", "A.wav")};
  swap = applyRenames(swap, f, copying());
  EXPECT_EQ(bytesOf(f + "/a.wav"), "a.wav");
  EXPECT_EQ(bytesOf(f + "/b.wav"), "b.wav");
  EXPECT_EQ(bytesOf(f + "/b-2.wav"), "a.wav");
  EXPECT_EQ(bytesOf(f + "/A-2.wav"), "b.wav");
  EXPECT_EQ(entries(f), QStringList({"A-2.wav", "a.wav", "b-2.wav", "b.wav"}));
}

// A disk that refuses the copies part-way (the file size limit makes every
// write past 1,000 bytes fail, as a full disk does): every failed row shows
// the system's own words for the error, as Python's os.strerror gives them,
// and no copy is left under its name.
TEST(RenameApply, ACopyTheDiskRefusesShowsTheSystemsReasonOnEveryRow) {
  const std::string root = freshFolder("refused");
  const std::string out = root + "/out";
  std::vector<TLVRenameRow> rows;
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
    rows.push_back(planned(root + "/" + name, std::string("new_") + name, false));
    put(root + "/" + name, QByteArray(4000, 'x'));
  }
  std::string reason;
  // In the user's language, as the system gives it (the tests also run under de_DE).
  ASSERT_EQ(testenv::runPython("import errno, locale, os\nlocale.setlocale(locale.LC_ALL, '')\n"
                               "print(os.strerror(errno.EFBIG), end='')",
                               &reason),
            0);
  {
    const testenv::FileSizeLimit limit(1000);
    rows = applyRenames(rows, out, copying());
  }
  for (const TLVRenameRow& r : rows) {
    SCOPED_TRACE(r.oldName);
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.err, reason);
  }
  EXPECT_TRUE(entries(out).isEmpty()) << entries(out).join(' ').toStdString();
}

TEST(RenameApply, CopyWithoutAFolderDoesNothing) {
  const std::string f = freshFolder("nofolder");
  LogCapture log;
  Reports reports;
  const std::vector<TLVRenameRow> rows{planned(f + "/a.wav", "b.wav")};
  for (const std::optional<std::string>& folder : {std::optional<std::string>(), std::optional<std::string>("")})
    EXPECT_EQ(applyRenames(rows, folder, copying(), recordInto(reports)), rows);
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(log.startingWith("Renamer:").empty());
  EXPECT_EQ(entries(f), QStringList({"a.wav"}));
}

TEST(RenameApply, TheReport) {
  TLVRenameRow r = planned("/music/Song_Kick.wav", "01_Kick.wav", false);
  r.role = "kick";
  r.confidence = 0.6f;
  r.number = 1;
  r.collision = true;
  r.err = "Permission denied";
  TLVRenameSetup setup = copying();
  setup.project = "Album";
  const nlohmann::json report = renamerReport({r}, setup);
  EXPECT_EQ(report["tool"], "TALVEN Studio · Renamer");
  EXPECT_EQ(report["pattern"], "{nn}_{Role}");
  EXPECT_EQ(report["project"], "Album");
  EXPECT_EQ(report["mode"], "copy");
  EXPECT_EQ(report["count"], 1);
  EXPECT_TRUE(report["created"].get<std::string>().ends_with("Z"));
  EXPECT_EQ(report["files"][0],
            (nlohmann::json{{"old", "Song_Kick.wav"}, {"new", "01_Kick.wav"}, {"role", "kick"}, {"confidence", 0.6},
                            {"number", 1}, {"collision", true}, {"done", false}, {"error", "Permission denied"},
                            {"folder", "/music"}}));
  EXPECT_EQ(renamerReport({}, {})["mode"], "rename");
}

}  // namespace

}  // namespace rename_apply_test
