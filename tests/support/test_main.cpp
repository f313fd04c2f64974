// GoogleTest main shared by every test executable. It isolates the run from the
// user's folders and gives tests a QApplication (offscreen unless told otherwise).
#include "support/jack_test_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

int main(int argc, char** argv) {
  QTemporaryDir root(QDir::tempPath() + QStringLiteral("/talven-test-XXXXXX"));
  if (!root.isValid()) return 2;
  const QByteArray base = root.path().toLocal8Bit();
  for (const char* sub : {"data", "config", "cache", "Music", "tmp", "runtime"})
    QDir(root.path()).mkpath(QString::fromLatin1(sub));
  qputenv("TALVEN_TEST_ROOT", base);
  qputenv("HOME", base);
  qputenv("XDG_DATA_HOME", base + "/data");
  qputenv("XDG_CONFIG_HOME", base + "/config");
  qputenv("XDG_CACHE_HOME", base + "/cache");
  qputenv("XDG_RUNTIME_DIR", base + "/runtime");
  QFile::setPermissions(root.path() + QStringLiteral("/runtime"),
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
