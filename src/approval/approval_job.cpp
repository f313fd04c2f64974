/*
 * Runs a whole approval job on the calling thread. The brand goes first; then each row is encoded
 * into a temporary folder and uploaded, and with downloads allowed its source follows. The session
 * from one answer goes into the next upload, so the rows must run one after another. A row's
 * failure is kept in that row, while the last upload error also reaches the result.
 */
#include "approval/approval_job.h"

#include "approval/approval_client.h"
#include "approval/approval_m4a.h"
#include "approval/wav_info_copy.h"
#include "core/folders.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/log.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {

// Removes the job's folder on every way out.
struct FolderRemoval {
  QString path;
  ~FolderRemoval() { removeFileItem(path); }
};

// Empty texts get no tag at all; ISFT is set in every case.
TLVWavInfoTags sourceTags(const QString& title, const TLVApprovalMeta& meta) {
  TLVWavInfoTags tags = {{"ISFT", "TALVEN Studio"}};
  const auto put = [&tags](const char* id, const QString& text) {
    if (!text.isEmpty()) tags[id] = text.toStdString();
  };
  put("IART", meta.artist);
  put("INAM", title);
  put("IGNR", meta.genre);
  put("ICMT", meta.contact);
  return tags;
}

}  // namespace

// The rows come in by value, are changed in place and move back out with the result. An empty list
// returns before the folder is made or a request is sent.
std::pair<TLVApprovalResult, std::vector<TLVApprovalTrack>> runApprovalJob(
    std::vector<TLVApprovalTrack> tracks, const QString& title, const QString& note, int days, bool wantCode,
    const TLVApprovalMeta& meta, const ToolProgress& progress, const TLVApprovalService& service) {
  TLVApprovalResult result;
  if (tracks.empty()) {
    result.err = talvenLocalized(QStringLiteral("ap_err_notracks"));
    return {result, std::move(tracks)};
  }
  const auto report = [&progress](const QString& text, double fraction) {
    if (progress) progress(text, fraction);
  };
  const auto labelled = [](const char* key, const QString& label) {
    return talvenLocalizedFormat(QString::fromLatin1(key), {label});
  };
  const FolderRemoval folder{talvenTempFolder() + QString::fromLatin1(kApprovalFolderPrefix) +
                             QUuid::createUuid().toString(QUuid::WithoutBraces)};
  QDir().mkpath(folder.path);  // a failure shows in the steps that write there

  report(talvenLocalized(QStringLiteral("ap_p_brand")), 0);
  // The returned error text is dropped: a refused brand does not hold up the versions.
  uploadBrand(service);

  QString session, link, code, expires, lastError;
  int uploads = 0;
  int step = 0;
  const size_t count = tracks.size();
  // Each row has two steps, encoding and uploading. With 2 rows the reports run 1/4, 2/4, 3/4,
  // 4/4; a row that fails to encode uses only one, so later fractions stay lower.
  const auto fraction = [&step, count] { return static_cast<double>(step) / (2.0 * static_cast<double>(count)); };
  for (size_t i = 0; i < count; ++i) {
    if (jobCancelRequested) continue;
    TLVApprovalTrack& row = tracks[i];
    ++step;
    report(labelled("ap_p_encoding", row.label), fraction());
    const QString stream = folder.path + QStringLiteral("/%1_%2.m4a").arg(
                                             QString::number(i), QUuid::createUuid().toString(QUuid::WithoutBraces));
    // An encoding error stays in its row and leaves lastError alone; the next row is still tried.
    if (const QString error = encodeApprovalM4A(row.url, stream, kApprovalStreamKbps); !error.isEmpty()) {
      row.err = error;
      continue;
    }
    // Taken before the upload, so a row whose upload fails has its size too.
    if (const QFileInfo encoded(stream); encoded.exists()) row.bytes = encoded.size();

    ++step;
    report(labelled("ap_p_uploading", row.label), fraction());
    TLVApprovalUpload upload{row.label, title, session, note, days, wantCode, meta, QStringLiteral("stream")};
    const TLVApprovalAnswer answer = uploadApprovalFile(stream, upload, service);
    if (!answer.error.isEmpty()) {
      // A later success does not clear lastError, so the result can carry a link and an error
      // together.
      row.err = lastError = answer.error;
      // Without a session a second upload would open a second link.
      if (session.isEmpty()) break;
      continue;
    }
    if (!answer.code.isEmpty()) code = answer.code;
    if (!answer.expires.isEmpty()) expires = answer.expires;
    row.uploaded = true;
    ++uploads;
    session = answer.session;
    link = answer.link;

    if (!meta.allowDownload) continue;
    report(labelled("ap_p_original", row.label), fraction());
    const QString copy = folder.path + QStringLiteral("/orig_%1.%2").arg(QString::number(i), QFileInfo(row.url).suffix());
    const bool tagged = writeWavInfoCopy(row.url.toStdString(), copy.toStdString(), sourceTags(title, meta));
    // The upload was built before this row's answer; on the first row its session is still empty,
    // and the source has to join the session just opened.
    upload.session = session;
    upload.kind = QStringLiteral("orig");
    // Where no tagged copy was written, the source file itself is sent. A failure here is only
    // logged and the row stays uploaded.
    const TLVApprovalAnswer original = uploadApprovalFile(tagged ? copy : row.url, upload, service);
    if (!original.error.isEmpty())
      talvenLog(TALVENLogLevel::error, "Approval: Original nicht hochgeladen — " + original.error.toStdString());
  }
  if (jobCancelRequested) lastError = talvenLocalized(QStringLiteral("job_aborted"));
  // Reached, for example, when every row failed to encode: those errors are in the rows only.
  if (uploads == 0 && lastError.isEmpty()) lastError = talvenLocalized(QStringLiteral("ap_err_nothing"));
  talvenLog(TALVENLogLevel::info, "Approval: " + std::to_string(uploads) + " von " + std::to_string(count) +
                                      " Versionen hochgeladen · " + link.toStdString());
  report(QString(), 1);

  result.hashID = session;
  result.link = link;
  result.code = code;
  result.expires = expires;
  result.uploaded = uploads;
  result.err = lastError;
  return {result, std::move(tracks)};
}
