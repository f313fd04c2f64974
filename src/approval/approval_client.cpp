#include "approval/approval_client.h"

#include "core/json_input.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/dispatch.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

QByteArray base64(const QString& text) { return text.toUtf8().toBase64(); }

// The body as UTF-8 text; empty when it is not valid UTF-8.
QString bodyText(const QByteArray& body) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(body);
  return decoder.hasError() ? QString() : text;
}

// The first `count` characters of the body for a log line, secrets hidden.
std::string loggedPrefix(const QByteArray& body, qsizetype count) {
  QString text = redactApprovalSecrets(bodyText(body)).left(count);
  if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
  return text.toStdString();
}

// HTTP statuses that Qt reports as errors of the content or the server.
bool isStatusError(QNetworkReply::NetworkError error) {
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Posts body to url and waits for the answer on an event loop of this thread.
TLVApprovalReply post(const QUrl& url, const Headers& headers, const QByteArray& body, int transferTimeoutMs,
                      int waitMs, const QList<QSslCertificate>& authorities) {
  Q_ASSERT(!isMainThread());
  QEventLoop loop;  // first: it gives a pool thread its event dispatcher
  QNetworkAccessManager network;
  QNetworkRequest request(url);
  request.setTransferTimeout(transferTimeoutMs);
  // The body goes to the checked address only: a redirect is an answer, not a new destination.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!authorities.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(authorities);
    request.setSslConfiguration(tls);
  }
  // Every header goes out, an empty one too: a null value would remove it.
  for (const auto& [name, value] : headers) request.setRawHeader(name, value.isNull() ? QByteArray("") : value);

  TLVApprovalReply outcome;
  bool abortedHere = false;
  const std::unique_ptr<QNetworkReply> reply(network.post(request, body));
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    if (reply->bytesAvailable() <= kMaxApprovalAnswerBytes) return;
    outcome.bodyTooLarge = abortedHere = true;
    reply->abort();
  });
  QTimer wait;
  wait.setSingleShot(true);
  QObject::connect(&wait, &QTimer::timeout, &loop, [&] {
    outcome.timedOut = abortedHere = true;
    reply->abort();
  });
  wait.start(waitMs);
  if (!reply->isFinished()) loop.exec();
  wait.stop();
  if (outcome.timedOut) return outcome;

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = reply->error();
  if (error != QNetworkReply::NoError && !abortedHere && !isStatusError(error)) {
    // The transfer time-out ends a request as a cancel.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
      outcome.timedOut = true;
    else
      outcome.transportError = reply->errorString();
    return outcome;
  }
  if (status.isValid()) outcome.status = status.toInt();
  outcome.body = reply->readAll();
  return outcome;
}

}  // namespace

QString redactApprovalSecrets(const QString& text) {
  // A value is a JSON string (escapes included) or anything up to the next
  // separator, so a number or a cut-off string is hidden too.
  static const QRegularExpression secret(
      QStringLiteral(R"re(("(?:code|session)"\s*:\s*)(?:"(?:[^"\\]|\\.)*"|[^,}\]\s]+))re"));
  QString redacted = text;
  return redacted.replace(secret, QStringLiteral(R"(\1"***")"));
}

bool isHeaderToken(const QString& value) {
  static const QString extra = QStringLiteral("!#$%&'*+-.^_`|~");
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    const bool alnum = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
    if (!alnum && !extra.contains(c)) return false;
  }
  return true;
}

TLVApprovalAnswer readApprovalAnswer(const TLVApprovalReply& reply) {
  TLVApprovalAnswer answer;
  if (!reply.transportError.isEmpty()) {
    answer.error = reply.transportError;
    return answer;
  }
  if (!reply.status) {
    answer.error = talvenLocalized(QStringLiteral("ap_err_noresponse"));
    return answer;
  }
  if (*reply.status != 200) {
    talvenLog(TALVENLogLevel::error,
              "Approval HTTP " + std::to_string(*reply.status) + ": " + loggedPrefix(reply.body, 1200));
    answer.error = talvenLocalizedFormat(QStringLiteral("ap_err_status"), {*reply.status});
    return answer;
  }
  talvenLog(TALVENLogLevel::info, "Approval Antwort: " + loggedPrefix(reply.body, 400));
  const QString badJSON = talvenLocalized(QStringLiteral("ap_err_badjson"));
  const auto json = reply.bodyTooLarge ? std::nullopt : parseJsonInput(std::string_view(reply.body.constData(),
                                                                                        size_t(reply.body.size())));
  if (!json || !json->is_object()) {
    answer.error = badJSON;
    return answer;
  }
  const auto text = [&json](const char* key) {
    const auto it = json->find(key);
    return it != json->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
  };
  if (const QString error = text("error"); !error.isEmpty()) {
    answer.error = error;
    return answer;
  }
  answer.session = text("session");
  // The session goes back to the service unencoded in a header.
  if (!isHeaderToken(answer.session)) return TLVApprovalAnswer{{}, {}, {}, {}, badJSON};
  answer.link = text("link");
  answer.code = text("code");
  answer.expires = text("expires");
  return answer;
}

QString readBrandAnswer(const TLVApprovalReply& reply) {
  if (!reply.transportError.isEmpty()) return reply.transportError;
  if (reply.status == 200) {
    talvenLog(TALVENLogLevel::info, "Brand: Angaben aktualisiert");
    return {};
  }
  talvenLog(TALVENLogLevel::error, "Brand-Upload fehlgeschlagen: " + loggedPrefix(reply.body, 300));
  return talvenLocalized(QStringLiteral("ap_err_brand"));
}

TLVApprovalAnswer uploadApprovalFile(const QString& path, const TLVApprovalUpload& upload,
                                     const TLVApprovalService& service) {
  TLVApprovalAnswer answer;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    answer.error = talvenLocalized(QStringLiteral("ap_err_unreadable"));
    return answer;
  }
  // The size first: a file too large is refused before it is read.
  if (file.size() > kMaxApprovalFileBytes) {
    answer.error = talvenLocalizedFormat(QStringLiteral("ap_err_toobig"), {200});
    return answer;
  }
  const QByteArray body = file.readAll();
  if (body.size() != file.size()) {
    answer.error = talvenLocalized(QStringLiteral("ap_err_unreadable"));
    return answer;
  }
  const std::optional<QUrl> url = approvalServiceURL(service.base, QStringLiteral("/upload"));
  if (!url) {
    answer.error = talvenLocalized(QStringLiteral("ap_err_badbase"));
    return answer;
  }
  // Three values go out unencoded; one from a file name or the service could
  // otherwise end a header and start another.
  const QString extension = QFileInfo(path).suffix();
  if (!isHeaderToken(upload.session) || !isHeaderToken(upload.kind) || !isHeaderToken(extension)) {
    answer.error = talvenLocalized(QStringLiteral("ap_err_header"));
    return answer;
  }
  const TLVApprovalMeta& meta = upload.meta;
  const Headers headers = {
      {"Content-Type", "application/octet-stream"},
      {"X-TLV-Session", upload.session.toLatin1()},
      {"X-TLV-Label", base64(upload.label)},
      {"X-TLV-Title", base64(upload.title)},
      {"X-TLV-Note", base64(upload.note)},
      {"X-TLV-Days", QByteArray::number(upload.days)},
      {"X-TLV-Code", upload.wantCode ? "1" : "0"},
      {"X-TLV-Kind", upload.kind.toLatin1()},
      {"X-TLV-Ext", extension.toLatin1()},
      {"X-TLV-Contact", base64(meta.contact)},
      {"X-TLV-Download", meta.allowDownload ? "1" : "0"},
      {"X-TLV-Artist", base64(meta.artist)},
      {"X-TLV-Bpm", base64(meta.bpm)},
      {"X-TLV-Key", base64(meta.key)},
      {"X-TLV-Genre", base64(meta.genre)},
      {"X-TLV-Isrc", base64(meta.isrc)},
  };
  const TLVApprovalReply reply = post(*url, headers, body, service.uploadTransferTimeoutMs, service.uploadWaitMs,
                                      service.extraAuthorities);
  if (reply.timedOut) {
    talvenLog(TALVENLogLevel::error, "Approval: Zeitueberschreitung beim Upload");
    answer.error = talvenLocalized(QStringLiteral("ap_err_timeout"));
    return answer;
  }
  return readApprovalAnswer(reply);
}

QString uploadBrand(const TLVApprovalService& service) {
  const TLVApprovalBrand& brand = service.brand;
  if (brand.name.isEmpty() && brand.web.isEmpty() && brand.mail.isEmpty() && !brand.logo) return {};
  const std::optional<QUrl> url = approvalServiceURL(service.base, QStringLiteral("/brand"));
  if (!url) return {};
  QByteArray logo;  // a stored logo that cannot be read leaves the body empty
  if (brand.logo) {
    QFile file(brand.logoPath);
    if (file.open(QIODevice::ReadOnly)) logo = file.readAll();
  }
  const Headers headers = {
      {"Content-Type", "application/octet-stream"},
      {"X-TLV-Brand-Name", base64(brand.name)},
      {"X-TLV-Brand-Web", base64(brand.web)},
      {"X-TLV-Brand-Mail", base64(brand.mail)},
  };
  const TLVApprovalReply reply =
      post(*url, headers, logo, service.brandTransferTimeoutMs, service.brandWaitMs, service.extraAuthorities);
  return reply.timedOut ? QString() : readBrandAnswer(reply);
}
