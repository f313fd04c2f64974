// GoogleTest main shared by every test executable. It isolates the run from the
// user's folders and gives tests a QApplication (offscreen unless told otherwise).
#include "support/jack_test_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>

namespace {

// The run's own root folder. Pictures show the folders' names, so a run of
// scripts/screens.sh (one at a time) gets the same root every time; a helper
// a test starts (it inherits TALVEN_TEST_ROOT) gets one of its own.
std::optional<QString> makeRoot(std::optional<QTemporaryDir>& temporary) {
  if (qEnvironmentVariableIsSet("TALVEN_SCREENS_DIR") && !qEnvironmentVariableIsSet("TALVEN_TEST_ROOT")) {
    const QString fixed = QDir::tempPath() + QStringLiteral("/talven-test-screens");
    QDir(fixed).removeRecursively();
    if (!QDir().mkpath(fixed)) return std::nullopt;
    return fixed;
  }
  temporary.emplace(QDir::tempPath() + QStringLiteral("/talven-test-XXXXXX"));
  if (!temporary->isValid()) return std::nullopt;
  return temporary->path();
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<QTemporaryDir> temporary;
  const std::optional<QString> root = makeRoot(temporary);
  if (!root) return 2;
  const QByteArray base = root->toLocal8Bit();
  for (const char* sub : {"data", "config", "cache", "Music", "tmp", "runtime"})
    QDir(*root).mkpath(QString::fromLatin1(sub));
  qputenv("TALVEN_TEST_ROOT", base);
  qputenv("HOME", base);
  qputenv("XDG_DATA_HOME", base + "/data");
  qputenv("XDG_CONFIG_HOME", base + "/config");
  qputenv("XDG_CACHE_HOME", base + "/cache");
  qputenv("XDG_RUNTIME_DIR", base + "/runtime");
  QFile::setPermissions(*root + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("TMPDIR", base + "/tmp");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No audio server unless a test asks for the JACK test server (jack_test_server.h).
  qputenv("JACK_DEFAULT_SERVER", testenv::kNoJackServer);
  qputenv("PULSE_SERVER", base + "/runtime/no-pulse-server");

  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  // Names are bytes: files named in Latin-1, which Qt cannot even list, go too.
  std::error_code ignored;
  std::filesystem::remove_all(base.toStdString(), ignored);
  return status;
}
