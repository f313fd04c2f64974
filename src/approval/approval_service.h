#pragma once
// Where and how the approval links reach their service: the base address from
// the user defaults (no address is built in), the sender's brand, and the time
// limits of the two requests. Gathered on the main thread when a job starts and
// handed to the job as a value.
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <optional>

class TALVENPrefs;

// The user default that holds the service's base address.
inline constexpr char kApprovalBaseKey[] = "TALVEN_APPROVAL_BASE";

struct TLVApprovalBrand {
  QString name;
  QString web;
  QString mail;
  bool logo = false;  // a logo has been stored
  QString logoPath;   // where it lives
};

struct TLVApprovalService {
  QString base;  // as stored
  TLVApprovalBrand brand;
  // A request ends when no data moved for its transfer time-out, and is
  // aborted when its whole wait runs out.
  int uploadTransferTimeoutMs = 300'000;
  int uploadWaitMs = 320'000;
  int brandTransferTimeoutMs = 60'000;
  int brandWaitMs = 70'000;
  // Trusted besides the system's authorities (a test's own authority); never
  // a way around verification.
  QList<QSslCertificate> extraAuthorities;
};

// The stored base address exactly as stored; empty when none is. Main thread.
QString approvalBaseURL();
// The service as the settings and the user defaults describe it now. Main thread.
TLVApprovalService approvalServiceFromSettings(const TALVENPrefs& prefs);
// base + path as an address, when that is an "https" address with a host: the
// service gets unreleased mixes and contact data, so nothing else is taken.
std::optional<QUrl> approvalServiceURL(const QString& base, const QString& path);
