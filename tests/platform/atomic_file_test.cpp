#include "platform/atomic_file.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace atomic_file_test {

static QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile) {
  const QString dir = testenv::scratchRoot() + QStringLiteral("/atomic");
  QDir().mkpath(dir);
  const QString path = dir + QStringLiteral("/prefs.json");
  ASSERT_TRUE(writeFileAtomically(path, "old"));
  ASSERT_TRUE(writeFileAtomically(path, "new content"));
  EXPECT_EQ(readAll(path), QByteArray("new content"));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("prefs.json")});
}

TEST(AtomicFile, FailureReportsAndLeavesNoTrace) {
  // A target that is a folder cannot be replaced by a file: the write fails,
  // says why, and leaves the folder and its content as they were.
  const QString dir = testenv::scratchRoot() + QStringLiteral("/atomic-dir");
  QDir().mkpath(dir + QStringLiteral("/target"));
  ASSERT_TRUE(writeFileAtomically(dir + QStringLiteral("/target/inner.txt"), "kept"));
  QString error;
  EXPECT_FALSE(writeFileAtomically(dir + QStringLiteral("/target"), "clobbered", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(readAll(dir + QStringLiteral("/target/inner.txt")), QByteArray("kept"));
  EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("target")});
}

}  // namespace atomic_file_test
