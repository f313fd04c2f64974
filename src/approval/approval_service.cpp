/*
 * Collects the stored base address and the sender's brand into one value, so a job works with the
 * settings as they stood when it was gathered. The address goes in unchecked; approvalServiceURL
 * tests it once a path is joined on.
 */
#include "approval/approval_service.h"

#include "core/prefs.h"
#include "core/user_defaults.h"
#include "prefs/brand_logo.h"

QString approvalBaseURL() { return userDefaultText(QString::fromLatin1(kApprovalBaseKey)); }

TLVApprovalService approvalServiceFromSettings(const TALVENPrefs& prefs) {
  TLVApprovalService service;
  service.base = approvalBaseURL();
  service.brand.name = prefs.brandName();
  service.brand.web = prefs.brandWeb();
  service.brand.mail = prefs.brandMail();
  service.brand.logo = prefs.brandLogo();
  service.brand.logoPath = brandLogoPath();
  return service;
}

std::optional<QUrl> approvalServiceURL(const QString& base, const QString& path) {
  // Plain concatenation: a base ending in "/" gives "//upload", as stored.
  const QUrl url(base + path, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
  return url;
}
