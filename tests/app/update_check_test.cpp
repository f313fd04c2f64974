// The update check: the version order against sort -V, the start-up schedule
// on a hand-set clock, and whole checks against local HTTPS servers the test
// starts (openssl s_server serving the feed file, socat answering 304 and 500).
#include "app/lang.h"
#include "app/update_check.h"
#include "app/version_order.h"
#include "core/localized_text.h"
#include "core/prefs.h"
#include "core/scripted_dialogs.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

namespace update_check_test {
namespace {

TEST(VersionOrder, SortsAsSortDashV) {
  QStringList versions = {"1.5", "1.4.27", "1.4", "1.4.10", "1.4.9", "1.10"};
  std::string expected = testenv::commandOutput("printf '" + versions.join("\\n").toStdString() + "\\n' | sort -V");
  std::stable_sort(versions.begin(), versions.end(), versionOrdersBefore);
  EXPECT_EQ(versions.join("\n").toStdString() + "\n", expected);
  EXPECT_FALSE(versionOrdersBefore("1.4.27", "1.4.27"));  // equal is not newer
  EXPECT_TRUE(versionOrdersBefore("1.4.27", "99.0"));
  EXPECT_FALSE(versionOrdersBefore("1.4.27", "1.4"));
  EXPECT_TRUE(versionOrdersBefore("1.9", "1.99999999999999999999999"));  // a run longer than any integer
}

// A local port nobody listens on yet.
quint16 freePort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
  return probe.serverPort();
}

bool listening(quint16 port) {
  return testenv::processEventsUntil(
      [port] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(200);
      },
      20000);
}

// A certificate for "localhost" made for this run; the check trusts it as an
// extra authority, as it would trust a real one.
struct Certificate {
  QString folder = QString::fromStdString(testenv::scratchFolder("update_feed"));
  QString cert = folder + "/cert.pem";
  QString key = folder + "/key.pem";
  Certificate() {
    if (QFile::exists(cert)) return;
    testenv::commandOutput("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
                           "-addext subjectAltName=DNS:localhost -keyout '" + key.toStdString() + "' -out '" +
                           cert.toStdString() + "' 2>/dev/null");
  }
  QList<QSslCertificate> authority() const { return QSslCertificate::fromPath(cert); }
};

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    ASSERT_TRUE(testenv::toolInstalled("openssl"));
    ASSERT_TRUE(testenv::toolInstalled("socat"));
    ASSERT_FALSE(certificate.authority().isEmpty());
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    prefs.setLastUpdateCheck(1000);
  }
  void TearDown() override {
    setTalvenDialogs(nullptr);
    for (QProcess* server : {&feedServer, &responder}) {
      server->kill();
      server->waitForFinished(5000);
    }
  }

  // openssl s_server serves files below its working folder. In -HTTP mode the
  // file holds the whole response: with a length, the reply ends without
  // waiting for the server to close (its -WWW replies end only at a close the
  // server makes once the client confirmed the TLS shutdown).
  void serveFeed(const std::string& json) {
    QDir(certificate.folder).mkpath("www/update");
    QFile feed(certificate.folder + "/www/update/studio.json");
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    feed.write(QByteArray::fromStdString("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                         std::to_string(json.size()) + "\r\n\r\n" + json));
    feed.close();
    if (feedServer.state() != QProcess::NotRunning) return;
    feedPort = freePort();
    feedServer.setWorkingDirectory(certificate.folder + "/www");
    feedServer.start("openssl", {"s_server", "-HTTP", "-quiet", "-accept", QString::number(feedPort), "-cert",
                                 certificate.cert, "-key", certificate.key});
    ASSERT_TRUE(listening(feedPort));
  }

  // socat answering every request with a bare status line, logging the
  // traffic (-v). The answer comes from a file: socat's address syntax would
  // take a written one apart.
  void respondWith(const char* statusLine) {
    const QString answer = certificate.folder + "/answer.http";
    QFile file(answer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("HTTP/1.1 ") + statusLine + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    file.close();
    responderPort = freePort();
    responder.start("socat", {"-v",
                              QStringLiteral("OPENSSL-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork,cert=%2,key=%3,verify=0")
                                  .arg(responderPort)
                                  .arg(certificate.cert, certificate.key),
                              // Reads the request first, so that -v logs it whole.
                              "SYSTEM:sleep 0.3; cat '" + answer + "'"});
    ASSERT_TRUE(listening(responderPort));
  }

  // One whole check; the alerts answered with `answers`.
  void check(quint16 port, bool silent, std::deque<int> answers = {}, TALVENAppVersion version = {"1.4", "27"}) {
    script.alertsShown.clear();
    script.alertAnswers = std::move(answers);
    TALVENUpdateCheckSetup setup;
    setup.feedURL = QStringLiteral("https://localhost:%1/update/studio.json").arg(port);
    setup.domain = QStringLiteral("localhost");
    setup.version = std::move(version);
    setup.now = [] { return 5000.0; };
    setup.openURL = [this](const QUrl& url) { opened << url; };
    if (trusted) setup.extraAuthorities = certificate.authority();
    TALVENUpdateCheck updates(prefs, setup);
    bool done = false;
    QObject::connect(&updates, &TALVENUpdateCheck::checkFinished, [&done] { done = true; });
    updates.checkForUpdates(silent);
    ASSERT_TRUE(testenv::processEventsUntil([&done] { return done; }, 30000));
  }

  QString alertTitle(size_t i = 0) const {
    return i < script.alertsShown.size() ? script.alertsShown[i].message : QString();
  }

  Certificate certificate;
  ScriptedDialogs::Script script;
  TALVENPrefs prefs;
  QProcess feedServer, responder;
  quint16 feedPort = 0, responderPort = 0;
  bool trusted = true;
  QList<QUrl> opened;
};

TEST_F(UpdateCheck, ANewerVersionIsOfferedEvenWhenSilentAndOpensItsPage) {
  serveFeed(R"({"version": "99.0", "url": "https://localhost/download", "notes": "Faster."})");
  check(feedPort, true, {0});
  ASSERT_EQ(script.alertsShown.size(), 1u);
  EXPECT_EQ(alertTitle(), talvenFormat(localized("upd_new_title"), {"99.0"}));
  EXPECT_EQ(script.alertsShown[0].informativeText, QStringLiteral("Faster."));
  EXPECT_EQ(script.alertsShown[0].buttons, (QStringList{localized("upd_download"), localized("upd_later")}));
  EXPECT_EQ(opened, QList<QUrl>{QUrl("https://localhost/download")});
  EXPECT_EQ(prefs.lastUpdateCheck(), 5000.0);

  // Later (or Escape) opens nothing; without notes the standard message shows.
  serveFeed(R"({"version": "1.4.28", "url": "https://downloads.localhost/x", "notes": 3})");
  check(feedPort, false, {1});
  EXPECT_EQ(script.alertsShown.at(0).informativeText, localized("upd_new_msg"));
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(UpdateCheck, AnOlderOrEqualVersionIsCurrent) {
  serveFeed(R"({"version": "1.4", "url": "https://localhost/download"})");
  check(feedPort, true);
  EXPECT_TRUE(script.alertsShown.empty());
  EXPECT_EQ(prefs.lastUpdateCheck(), 5000.0);  // a usable reply, in memory

  check(feedPort, false, {0});
  ASSERT_EQ(script.alertsShown.size(), 1u);
  EXPECT_EQ(alertTitle(), localized("upd_current_title"));
  EXPECT_EQ(script.alertsShown[0].informativeText, talvenFormat(localized("upd_current_msg"), {"1.4 (27)"}));
  EXPECT_EQ(script.alertsShown[0].buttons, QStringList{localized("OK")});
}

TEST_F(UpdateCheck, UnusableFeedsAreErrorsWhenAskedAndSilentOtherwise) {
  const std::pair<const char*, const char*> feeds[] = {
      {"numeric version", R"({"version": 99.0, "url": "https://localhost/download"})"},
      {"http page", R"({"version": "99.0", "url": "http://localhost/download"})"},
      {"other host", R"({"version": "99.0", "url": "https://evil-localhost/download"})"},
      {"domain in the middle", R"({"version": "99.0", "url": "https://localhost.evil.test/download"})"},
      {"not an object", R"(["99.0"])"},
      {"no url", R"({"version": "99.0"})"},
      {"not JSON", "version 99.0"},
  };
  for (const auto& [what, json] : feeds) {
    SCOPED_TRACE(what);
    serveFeed(json);
    check(feedPort, true);
    EXPECT_TRUE(script.alertsShown.empty());
    check(feedPort, false, {0});
    EXPECT_EQ(alertTitle(), localized("upd_err_title"));
    EXPECT_EQ(prefs.lastUpdateCheck(), 1000.0);  // never after a failed reply
  }
}

TEST_F(UpdateCheck, StatusesOtherThan200AreErrorsAndTheRequestCarriesTheVersion) {
  for (const char* status : {"304 Not Modified", "500 Internal Server Error"}) {
    SCOPED_TRACE(status);
    respondWith(status);
    check(responderPort, true, {}, {"2.0", "31"});
    EXPECT_TRUE(script.alertsShown.empty());
    check(responderPort, false, {0}, {"2.0", "31"});
    EXPECT_EQ(alertTitle(), localized("upd_err_title"));
    responder.kill();
    responder.waitForFinished(5000);
    EXPECT_TRUE(QString::fromUtf8(responder.readAllStandardError()).contains("User-Agent: talven Studio/2.0.31\\r"));  // -v shows a CR as \r
  }
  EXPECT_EQ(prefs.lastUpdateCheck(), 1000.0);
}

TEST_F(UpdateCheck, AnUntrustedCertificateIsAnError) {
  serveFeed(R"({"version": "99.0", "url": "https://localhost/download"})");
  trusted = false;
  check(feedPort, false, {0});
  EXPECT_EQ(alertTitle(), localized("upd_err_title"));
  EXPECT_TRUE(opened.isEmpty());
}

TEST(UpdateSchedule, OnceADayAtMostSixSecondsAfterStart) {
  TALVENPrefs prefs;
  struct Case {
    bool checks;
    double sinceLast_s;
    bool scheduled;
  };
  for (const Case& c : {Case{true, 86400, false}, Case{true, 86401, true}, Case{false, 1e9, false}}) {
    SCOPED_TRACE(c.sinceLast_s);
    prefs.setUpdateCheck(c.checks);
    prefs.setLastUpdateCheck(1e9);
    std::vector<int> delays;
    TALVENUpdateCheckSetup setup;
    setup.now = [&c] { return 1e9 + c.sinceLast_s; };
    setup.later = [&delays](int delayMs, std::function<void()>) { delays.push_back(delayMs); };
    TALVENUpdateCheck(prefs, setup).scheduleUpdateCheck();
    EXPECT_EQ(delays, c.scheduled ? std::vector<int>{6000} : std::vector<int>{});
  }
  prefs.setUpdateCheck(true);
}

}  // namespace

}  // namespace update_check_test
