// The desktop entry and MIME types installed for the user, judged by the
// freedesktop tools themselves.
#include "app/desktop_integration.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

namespace desktop_integration_test {
namespace {

// Inside single quotes the shell leaves spaces, "$" and "%" as they are. The text itself must not
// contain a single quote.
std::string quoted(const QString& text) { return "'" + text.toStdString() + "'"; }

TEST(DesktopIntegration, TheEntryValidatesAndTheTypesAreKnownAfterwards) {
  ASSERT_TRUE(testenv::toolInstalled("desktop-file-validate"));
  ASSERT_TRUE(testenv::toolInstalled("update-mime-database"));
  ASSERT_TRUE(testenv::toolInstalled("xdg-mime"));
  // The folder the entry and the types are installed into; the checks below read from it as well.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // A path that needs the Exec key's quoting.
  ASSERT_TRUE(installDesktopIntegration(QStringLiteral("/opt/My $tudio 100%/talven-studio")));

  std::string report;
  EXPECT_EQ(testenv::run("desktop-file-validate " + quoted(data + "/applications/talven-studio.desktop") + " 2>&1",
                         &report),
            0)
      << report;

  const std::string folder = testenv::scratchFolder("desktop_integration");
  // The upper-case ending checks that a type is found whatever the case of the file name.
  const std::pair<const char*, QString> files[] = {{"x.tlv", tlvMimeType}, {"y.TLVD", tlvdMimeType}};
  for (const auto& [name, type] : files) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An empty file may be reported as empty instead of by the type its name stands for.
    file.write("not empty");
    file.close();
    // With the desktop variables removed, xdg-mime does not hand the question to a particular
    // desktop's own tool. XDG_DATA_HOME points it at the types just installed.
    const std::string answer = testenv::commandOutput(
        "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID "
        "XDG_DATA_HOME=" + quoted(data) + " xdg-mime query filetype " + quoted(QString::fromStdString(path)));
    EXPECT_EQ(QString::fromStdString(answer).trimmed(), type);
  }
}

}  // namespace

}  // namespace desktop_integration_test
