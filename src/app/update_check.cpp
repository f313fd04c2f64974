/*
 * Fetches the feed, judges the reply and tells the user. A scheduled check waits in setup_.later
 * and then runs checkForUpdates; the finished reply goes through replied to handleUpdateResponse,
 * which ends in the error alert or in showUpdateResult. The silent flag travels the whole way and
 * decides which alerts appear. Only a usable reply moves the time of the last check, so after a
 * failed one the next scheduleUpdateCheck is free to try again.
 */
#include "app/update_check.h"

#include "app/lang.h"
#include "app/maker_addresses.h"
#include "app/version_order.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/prefs.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

TALVENUpdateCheck::TALVENUpdateCheck(TALVENPrefs& prefs, TALVENUpdateCheckSetup setup, QObject* parent)
    : QObject(parent), prefs_(prefs), setup_(std::move(setup)), network_(new QNetworkAccessManager(this)) {
  // Empty members of the setup get their defaults here, so the other methods call later and
  // openURL without testing them; an empty clock is left as it is and handled in now().
  if (setup_.feedURL.isEmpty()) setup_.feedURL = maker::kUpdateFeedURL;
  if (setup_.domain.isEmpty()) setup_.domain = maker::kDomain;
  if (!setup_.later)
    setup_.later = [this](int delayMs, std::function<void()> run) { QTimer::singleShot(delayMs, this, std::move(run)); };
  if (!setup_.openURL) setup_.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

TALVENUpdateCheck::~TALVENUpdateCheck() = default;

double TALVENUpdateCheck::now() const {
  return setup_.now ? setup_.now() : static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QString TALVENUpdateCheck::userAgent() const { return QStringLiteral("talven Studio/") + appVersionDotted(setup_.version); }

void TALVENUpdateCheck::scheduleUpdateCheck() {
  if (!prefs_.updateCheck()) return;
  // Exactly a day does not check yet.
  if (now() - prefs_.lastUpdateCheck() > kMinimumInterval_s)
    setup_.later(kStartDelayMs, [this] { checkForUpdates(true); });
}

void TALVENUpdateCheck::checkForUpdates(bool silent) {
  QNetworkRequest request{QUrl(setup_.feedURL)};
  // A cached feed could hide a new version, so the request goes past the cache.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setTransferTimeout(kTransferTimeoutMs);
  request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
  if (!setup_.extraAuthorities.isEmpty()) {
    // The authorities are added to a copy of the default configuration, so they count for this
    // request and not for the rest of the application.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(setup_.extraAuthorities);
    request.setSslConfiguration(tls);
  }
  QNetworkReply* reply = network_->get(request);
  // silent is captured per request, so a check from the menu keeps its alerts even while a silent
  // one is under way.
  connect(reply, &QNetworkReply::finished, this, [this, reply, silent] { replied(reply, silent); });
}

void TALVENUpdateCheck::replied(QNetworkReply* reply, bool silent) {
  // The reply is still emitting its finished signal, so it may only be deleted later; status and
  // body are copied into feed before an alert can open.
  reply->deleteLater();
  TALVENFeedReply feed;
  // An HTTP status exists only when a reply came; a transport error leaves none.
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) {
    feed.status = status.toInt();
    feed.body = reply->readAll();
  }
  handleUpdateResponse(feed, silent);
  Q_EMIT checkFinished();
}

void TALVENUpdateCheck::handleUpdateResponse(const TALVENFeedReply& reply, bool silent) {
  const std::optional<TALVENUpdateOffer> offer = readUpdateReply(reply, setup_.domain);
  if (!offer) {
    if (!silent) showUpdateAlert(QStringLiteral("upd_err_title"), QStringLiteral("upd_err_msg"));
    return;
  }
  // With 1.4.9 built and 1.4.10 offered, the last runs compare as 9 and 10, so newer is true; a
  // plain text comparison would say the opposite.
  showUpdateResult(versionOrdersBefore(appVersionDotted(setup_.version), offer->version), *offer, silent);
}

// The time is stored before newer is looked at, so an answer of "later" also holds back the next
// scheduled check for a day.
void TALVENUpdateCheck::showUpdateResult(bool newer, const TALVENUpdateOffer& offer, bool silent) {
  // In memory only: written with the next save of the settings.
  prefs_.setLastUpdateCheck(now());
  if (!newer) {
    if (!silent)
      showUpdateAlert(QStringLiteral("upd_current_title"),
                      talvenFormat(localized(QStringLiteral("upd_current_msg")), {appVersionText(setup_.version)}));
    return;
  }
  TALVENAlert alert;
  alert.style = TALVENAlert::Style::informational;
  alert.message = talvenFormat(localized(QStringLiteral("upd_new_title")), {offer.version});
  alert.informativeText = offer.notes.isEmpty() ? localized(QStringLiteral("upd_new_msg")) : offer.notes;
  // The order matters: the answer is compared with 0 below, which must stay the download button.
  alert.buttons = {localized(QStringLiteral("upd_download")), localized(QStringLiteral("upd_later"))};
  // The second button and Escape both answer "later".
  if (talvenDialogs().runAlert(alert) == 0) setup_.openURL(offer.url);
}

void TALVENUpdateCheck::showUpdateAlert(const QString& titleKey, const QString& message) {
  TALVENAlert alert;
  alert.style = TALVENAlert::Style::informational;
  alert.message = localized(titleKey);
  // A key gives its text; a ready text has no key and comes back as it is.
  alert.informativeText = localized(message);
  alert.buttons = {localized(QStringLiteral("OK"))};
  talvenDialogs().runAlert(alert);
}
