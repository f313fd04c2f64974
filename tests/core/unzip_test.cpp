#include "core/unzip.h"

#include "core/jobs.h"
#include "core/package_types.h"
#include "core/tlv_container.h"
#include "support/test_env.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace unzip_test {
namespace {

QString fresh(const QString& name) {
  const QString path = testenv::scratchRoot() + "/unzip/" + name;
  QDir(path).removeRecursively();
  QFile::remove(path);
  QDir().mkpath(QFileInfo(path).absolutePath());
  return path;
}

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

QStringList filesUnder(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next().mid(folder.size());
  files.sort();
  return files;
}

std::string unzipError(const QString& archive, const QString& destination, const TALVENUnzipOptions& options = {}) {
  try {
    talvenUnzip(archive, destination, options);
  } catch (const TALVENError& error) {
    EXPECT_EQ(error.kind(), TALVENError::Kind::unzipFailed);
    return error.what();
  }
  return "no error";
}

}  // namespace

TEST(Unzip, ExtractsLikeTheUnzipToolAndOverwrites) {
  const QString archive = fresh("song.tlv");
  makeZip(archive, {{"manifest.json", "{\"v\": 2}"},
                    {"tracks/", ""},
                    {"tracks/a.wav", std::string(200000, 'a')},
                    {"./cover.png", "png"},
                    {"deep/er/x.txt", "x"},
                    {"Grüße.txt", "utf8"}},
          true);
  const QString ours = fresh("ours");
  QDir().mkpath(ours);
  QFile old(ours + "/manifest.json");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old, longer content");
  old.close();

  talvenUnzip(archive, ours);

  const QString reference = fresh("reference");
  ASSERT_EQ(testenv::run("unzip -qq -o '" + archive.toStdString() + "' -d '" + reference.toStdString() + "'"), 0);
  EXPECT_EQ(filesUnder(ours), filesUnder(reference));
  EXPECT_EQ(testenv::run("diff -r '" + ours.toStdString() + "' '" + reference.toStdString() + "'"), 0);
  EXPECT_EQ(readAll(ours + "/manifest.json"), "{\"v\": 2}");
  EXPECT_FALSE(QFile::exists(ours + "/temp.zip"));
}

TEST(Unzip, RefusesArchivesThatWouldWriteOutsideTheTarget) {
  const QString outside = fresh("outside");
  QDir().mkpath(outside);
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    bool plantLink;  // the target already holds "out" -> outside
  };
  const Case cases[] = {
      {"parent component", {{"ok.txt", "1"}, {"../x", "evil"}}, false},
      {"parent inside a path", {{"a/../../x", "evil"}}, false},
      {"absolute name", {{(outside + "/x").toStdString(), "evil"}}, false},
      {"symbolic link entry", {{"ok.txt", "1"}, {"link", outside.toStdString(), true}}, false},
      {"through a link already in the target", {{"out/x", "evil"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString archive = fresh("evil.zip");
    makeZip(archive, c.entries);
    const QString target = fresh("target/inner");
    QDir().mkpath(target);
    if (c.plantLink) {
      ASSERT_TRUE(QFile::link(outside, target + "/out"));
    }

    EXPECT_EQ(unzipError(archive, target), "Unzip failed: unzip returned 3");
    EXPECT_TRUE(filesUnder(outside).isEmpty());
    const QStringList expected = c.plantLink ? QStringList{"/inner", "/inner/out"} : QStringList{"/inner"};
    EXPECT_EQ(filesUnder(testenv::scratchRoot() + "/unzip/target"), expected);
  }
}

TEST(Unzip, Failures) {
  const QString target = fresh("failures");
  const QString missing = fresh("missing.tlv");
  EXPECT_EQ(unzipError(missing, target), "Unzip failed: unzip returned 9");

  const QString notZip = fresh("plain.tlv");
  QFile file(notZip);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("this is no archive");
  file.close();
  EXPECT_EQ(unzipError(notZip, target), "Unzip failed: unzip returned 9");

  // A damaged deflated entry: its data no longer inflates to the stored checksum.
  const QString damaged = fresh("damaged.zip");
  makeZip(damaged, {{"a.bin", std::string(100000, 'q') + "tail"}}, true);
  file.setFileName(damaged);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  file.seek(60);
  file.write("\xff\xff\xff\xff", 4);
  file.close();
  EXPECT_EQ(unzipError(damaged, target), "Unzip failed: unzip returned 2");

  const QString good = fresh("good.zip");
  makeZip(good, {{"a.txt", "a"}});
  TALVENJobScope job;
  requestJobCancel();
  EXPECT_EQ(unzipError(good, target), "Unzip failed: abgebrochen");
}

// An entry declaring more than its limit refuses the archive before a byte is
// written: a package document of 1 GiB of deflated zeros never reaches the disk.
TEST(Unzip, EntriesAboveTheirLimitAreRefusedBeforeAnythingIsWritten) {
  EXPECT_EQ(packageEntryMaxBytes("manifest.json"), kPackageDocumentMaxBytes);
  EXPECT_EQ(packageEntryMaxBytes("spatial.json"), kPackageDocumentMaxBytes);
  EXPECT_EQ(packageEntryMaxBytes("tracks/spatial.json"), UINT64_MAX);
  EXPECT_EQ(packageEntryMaxBytes("tracks/a.wav"), UINT64_MAX);

  const QString archive = fresh("bomb.tlv");
  makeZeroBomb(archive, "./spatial.json", 200000, {{"tracks/a.wav", "RIFF"}, {"manifest.json", "{}"}});
  const QString target = fresh("bomb");
  const TALVENUnzipOptions small{.entryLimit = [](const std::string& name) {
    return name == "spatial.json" ? uint64_t{100000} : UINT64_MAX;
  }};
  EXPECT_EQ(unzipError(archive, target, small), "Unzip failed: unzip returned 3");
  EXPECT_TRUE(filesUnder(target).isEmpty());
  talvenUnzip(archive, target);  // within the package limit
  EXPECT_EQ(QFileInfo(target + "/spatial.json").size(), 200000);
}

// A failure part-way takes away every file and folder the unpacking made and
// leaves what was there before.
TEST(Unzip, AFailurePartWayRemovesWhatItWrote) {
  const QString archive = fresh("partway.zip");
  makeZip(archive, {{"a.txt", "a"}, {"sub/deeper/b.txt", "b"}, {"keep/c.txt", "c"}, {"z.bin", std::string(100000, 'q')}},
          true);
  QFile file(archive);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const qsizetype at = file.readAll().indexOf("z.bin") + 30;  // inside its deflated data
  file.seek(at);
  file.write("\xff\xff\xff\xff", 4);  // the last entry no longer inflates to its checksum
  file.close();
  const QString target = fresh("partway");
  QDir().mkpath(target + "/keep");
  QFile old(target + "/keep/old.txt");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();

  EXPECT_EQ(unzipError(archive, target), "Unzip failed: unzip returned 2");
  EXPECT_EQ(filesUnder(target), QStringList({"/keep", "/keep/old.txt"}));
}

// A stored entry whose data no longer matches its checksum: the checked unpacking
// refuses it, the unchecked one copies it as stored; both report every file byte.
TEST(Unzip, CrcCheckCanBeSkippedForStoredEntries) {
  const QString archive = fresh("crc.zip");
  const std::string data = std::string(150000, 'a') + "end";
  makeZip(archive, {{"tracks/", ""}, {"tracks/a.wav", data}, {"b.txt", "b"}, {"empty.txt", ""}});
  QFile file(archive);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const QByteArray bytes = file.readAll();
  const qsizetype at = bytes.indexOf(QByteArray(64, 'a')) + 1000;
  ASSERT_GT(at, 1000);
  file.seek(at);
  file.write("Z", 1);
  file.close();
  const uint64_t fileBytes = data.size() + 1;

  for (const bool check : {true, false}) {
    SCOPED_TRACE(check);
    const QString target = fresh(check ? "crc-checked" : "crc-unchecked");
    TALVENUnzipProgress progress;
    const TALVENUnzipOptions options{.checkCRC = check, .progress = &progress};
    if (check) {
      EXPECT_EQ(unzipError(archive, target, options), "Unzip failed: unzip returned 2");
    } else {
      talvenUnzip(archive, target, options);
      std::string expected = data;
      expected[1000] = 'Z';
      EXPECT_EQ(readAll(target + "/tracks/a.wav").toStdString(), expected);
      EXPECT_EQ(readAll(target + "/b.txt"), "b");
      EXPECT_EQ(progress.done.load(), fileBytes);
      EXPECT_EQ(progress.fraction(), 1.0);
    }
    EXPECT_EQ(progress.total.load(), fileBytes);
  }
}

}  // namespace unzip_test
