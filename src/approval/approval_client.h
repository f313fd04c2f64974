#pragma once
// The client side of the approval service: one audio file with its review
// metadata to "/upload", the sender's brand to "/brand", and each answer read
// into plain texts. A request blocks its caller, a job thread (never the main
// thread), on an event loop of its own until the answer comes or the wait runs
// out; then the request is aborted, so a late answer changes nothing.
#include "approval/approval_records.h"
#include "approval/approval_service.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The largest file sent (one byte less than 200 MiB).
inline constexpr int64_t kMaxApprovalFileBytes = 209'715'199;
// The largest answer read; a longer one is no answer the service gives.
inline constexpr int64_t kMaxApprovalAnswerBytes = 1 << 20;

// What goes with one uploaded file.
struct TLVApprovalUpload {
  QString label;
  QString title;
  QString session;  // empty on a job's first upload
  QString note;
  int days = 14;
  bool wantCode = false;
  TLVApprovalMeta meta;
  QString kind;  // "stream" or "orig"
};

// The texts of one upload: an answer with an error carries nothing else.
struct TLVApprovalAnswer {
  QString session;
  QString link;
  QString code;
  QString expires;
  QString error;
};

// What came back for one request.
struct TLVApprovalReply {
  bool timedOut = false;
  QString transportError;     // no HTTP answer: refused, TLS, reset (the network layer's words)
  std::optional<int> status;  // the HTTP status, when an answer came
  QByteArray body;
  bool bodyTooLarge = false;  // more than kMaxApprovalAnswerBytes came
};

// Sends the file at path. Never throws; every failure is the answer's error.
TLVApprovalAnswer uploadApprovalFile(const QString& path, const TLVApprovalUpload& upload,
                                     const TLVApprovalService& service);
// Sends the brand when there is one; the error text, empty when nothing was
// sent, the service took it, or no answer came in time.
QString uploadBrand(const TLVApprovalService& service);

// The answer of an upload or a brand request as the job sees it.
TLVApprovalAnswer readApprovalAnswer(const TLVApprovalReply& reply);
QString readBrandAnswer(const TLVApprovalReply& reply);

// The text with the values of "code" and "session" shown as "***": access
// codes and sessions never reach the log.
QString redactApprovalSecrets(const QString& text);
// True when every character is a visible ASCII token character (RFC 9110),
// as a header value sent unencoded must be; the empty text is one.
bool isHeaderToken(const QString& value);
