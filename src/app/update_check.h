#pragma once
// Asks the maker's web site whether a newer version exists: silently once a
// day at most, a few seconds after start-up, and on demand from the Help
// menu. The feed is fetched over HTTPS with the certificate always verified;
// the answers are shown in modal alerts through the dialog interface.
// Main thread only (the reply is read where it arrives, on the main thread).
#include "app/app_version.h"
#include "app/update_reply.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class TALVENPrefs;

struct TALVENUpdateCheckSetup {
  QString feedURL;  // empty: the maker's feed
  QString domain;   // empty: the maker's domain
  TALVENAppVersion version = builtAppVersion();
  std::function<double()> now;  // seconds since 1970; empty: the system clock
  // Runs a function after a delay; empty: a single-shot timer.
  std::function<void(int delayMs, std::function<void()> run)> later;
  std::function<void(const QUrl& url)> openURL;  // empty: the desktop's browser
  // Trusted besides the system's authorities (a test's own authority); never
  // a way around verification.
  QList<QSslCertificate> extraAuthorities;
};

class TALVENUpdateCheck : public QObject {
  Q_OBJECT
 public:
  static constexpr double kMinimumInterval_s = 86400;
  static constexpr int kStartDelayMs = 6000;
  static constexpr int kTransferTimeoutMs = 8000;

  TALVENUpdateCheck(TALVENPrefs& prefs, TALVENUpdateCheckSetup setup = {}, QObject* parent = nullptr);
  ~TALVENUpdateCheck() override;

  // At start-up: a silent check 6 s later when checks are on and the last
  // usable reply is more than a day old.
  void scheduleUpdateCheck();
  // Fetches the feed; silent shows nothing unless a newer version exists.
  void checkForUpdates(bool silent);
  // A reply of the feed: the result, or (interactive only) the error alert.
  void handleUpdateResponse(const TALVENFeedReply& reply, bool silent);
  void showUpdateResult(bool newer, const TALVENUpdateOffer& offer, bool silent);
  // A one-button alert; message is a key or a ready text.
  void showUpdateAlert(const QString& titleKey, const QString& message);

  // The User-Agent the requests carry.
  QString userAgent() const;

 Q_SIGNALS:
  // A reply was handled (after its alert, if any, was answered).
  void checkFinished();

 private:
  void replied(QNetworkReply* reply, bool silent);
  double now() const;

  TALVENPrefs& prefs_;
  TALVENUpdateCheckSetup setup_;
  QNetworkAccessManager* network_;
};
