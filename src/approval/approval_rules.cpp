/*
 * Decides what the approval pane accepts and what it hands on: dropped paths by extension, sizes
 * as text, the text to share, and the addresses for mail and desktop. The functions keep no state
 * of their own, so each can be called alone. An address that fails its check comes back as
 * nullopt, which the caller has to test for.
 */
#include "approval/approval_rules.h"

#include "core/localized_text.h"
#include "core/mail_link.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>

namespace {

// printf's "%.<places>f" in the C locale, whatever the user's.
QString printfFixed(double value, int places) {
  // The largest int64_t is about 8.8e12 MB, 15 characters with its one decimal, so 32 hold any
  // size sizeText passes in.
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, places).ptr;
  return QString::fromLatin1(digits, static_cast<int>(end - digits));
}

}  // namespace

bool approvalDropTakes(const QString& path) {
  // Only the part after the last dot counts: "mix.v2.WAV" gives "wav". The file itself is not
  // opened.
  const std::string extension = QFileInfo(path).suffix().toLower().toStdString();
  return std::find(approvalAudioExtensions.begin(), approvalAudioExtensions.end(), extension) !=
         approvalAudioExtensions.end();
}

QString sizeText(int64_t bytes) {
  if (bytes <= 0) return QStringLiteral("\u2014");
  const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
  // 1572864 bytes give "1.5 MB"; one byte short of 2^20 still takes the KB branch and rounds to
  // "1024 KB".
  if (megabytes >= 1) return printfFixed(megabytes, 1) + QStringLiteral(" MB");
  return printfFixed(static_cast<double>(bytes) / 1024.0, 0) + QStringLiteral(" KB");
}

QString shareText(const QString& title, const QString& note, const TLVApprovalResult& result) {
  QString text;
  if (!title.isEmpty()) text += title + QStringLiteral("\n\n");
  if (!note.isEmpty()) text += note + QStringLiteral("\n\n");
  text += result.link;
  if (!result.code.isEmpty()) text += QLatin1Char('\n') + talvenLocalizedFormat(QStringLiteral("ap_code_is"), {result.code});
  if (!result.expires.isEmpty())
    text += QLatin1Char('\n') + talvenLocalizedFormat(QStringLiteral("ap_expires"), {result.expires});
  return text;
}

QString approvalMailSubject(const QString& title) {
  return title.isEmpty() ? talvenLocalized(QStringLiteral("ap_mail_subject"))
                         : talvenLocalizedFormat(QStringLiteral("ap_mail_subject_t"), {title});
}

std::optional<QUrl> approvalMailLink(const QString& subject, const QString& body) {
  // Strict parsing refuses a malformed address instead of repairing it.
  const QUrl link(QStringLiteral("mailto:?subject=") + mailQueryEncoded(subject) + QStringLiteral("&body=") +
                      mailQueryEncoded(body),
                  QUrl::StrictMode);
  if (!link.isValid()) return std::nullopt;
  return link;
}

std::optional<QUrl> approvalOpenableLink(const QString& link) {
  const QUrl url(link, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return std::nullopt;
  return url;
}
