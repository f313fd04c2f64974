// The desktop's side of the studio: a file revealed selected by a file manager
// on the message bus (a fake one on a private dbus-daemon), a folder or a file
// without one opening its folder, addresses handed to the desktop, and texts
// put on its clipboard.
#include "core/clipboard.h"
#include "core/open_url.h"
#include "core/reveal.h"
#include "studio/wiring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace desktop_wiring_test {

namespace {

// Receives what the program hands to the desktop's programs.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  void open(const QUrl& url) { opened << url; }
};

// A file manager on the bus that records what it is asked to show.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  QStringList shown;
 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString& startupId) {
    Q_UNUSED(startupId);
    shown << uris;
  }
};

// A message bus of this test's own, ended when the test ends. Its
// configuration names no service folder, so no file manager installed on the
// machine can be started on it.
class PrivateBus {
 public:
  explicit PrivateBus(const QString& folder) {
    const QString config = folder + "/bus.conf";
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
      file.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    daemon_.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address"});
    if (daemon_.waitForStarted() && daemon_.waitForReadyRead(30000))
      address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.terminate();
    daemon_.waitForFinished();
  }
  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

class Desktop : public ::testing::Test {
 protected:
  UrlRecorder urls;
  void SetUp() override {
    for (const char* scheme : {"file", "mailto", "https"}) QDesktopServices::setUrlHandler(scheme, &urls, "open");
  }
  void TearDown() override {
    for (const char* scheme : {"file", "mailto", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    revealInFinder.clear();
    openURLHook.clear();
    copyTextHook.clear();
  }
};

}  // namespace

TEST_F(Desktop, AFileIsShownSelectedByTheFileManagerOnTheBus) {
  ASSERT_TRUE(testenv::toolInstalled("dbus-daemon"));
  const QString folder = QString::fromStdString(testenv::scratchFolder("desktop-reveal"));
  QDir().mkpath(folder);
  const QString file = folder + "/mix 1.wav";
  ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));

  PrivateBus bus(folder);
  ASSERT_FALSE(bus.address().isEmpty());
  {
    // Nobody answers as a file manager yet: the folder opens.
    QDBusConnection caller = QDBusConnection::connectToBus(bus.address(), QStringLiteral("caller"));
    ASSERT_TRUE(caller.isConnected());
    revealInFileManager(file, caller);
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], QUrl::fromLocalFile(folder));

    FakeFileManager manager;
    QDBusConnection served = QDBusConnection::connectToBus(bus.address(), QStringLiteral("file manager"));
    ASSERT_TRUE(served.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(served.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    revealInFileManager(file, caller);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString()});
    EXPECT_EQ(urls.opened.size(), 1);  // no folder this time

    revealInFileManager(folder, caller);  // a folder opens the folder that holds it, as before
    ASSERT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(urls.opened[1], QUrl::fromLocalFile(QFileInfo(folder).absolutePath()));
    served.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
  QDBusConnection::disconnectFromBus(QStringLiteral("file manager"));
}

TEST_F(Desktop, TheWiringFillsTheRevealTheAddressAndTheClipboardHook) {
  wireDesktop();
  ASSERT_TRUE(revealInFinder.isFilled());
  openURLHook(QUrl(QStringLiteral("mailto:studio@talven.example?subject=x")));
  ASSERT_EQ(urls.opened.size(), 1);
  EXPECT_EQ(urls.opened[0].scheme(), "mailto");
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  copyTextHook(QStringLiteral("https://review.example/a\nCode: 12"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://review.example/a\nCode: 12"));
}

}  // namespace desktop_wiring_test

#include "desktop_wiring_test.moc"
