#pragma once
// The maker's addresses on the web: the site the welcome page and the about
// panel link to, the contact mailbox, the update feed, the terms and the
// documentation pages. One set, so that the update check's host rule and the
// links never disagree. The domain is a reserved example name until the
// product's own site is chosen; change it here only.
#include <QString>

namespace maker {

// The maker's domain; the update check accepts it and its subdomains.
inline const QString kDomain = QStringLiteral("talven.example");
// The web site, and its host as the link's label.
inline const QString kWebURL = QStringLiteral("https://") + kDomain;
inline const QString kWebLabel = kDomain;
inline const QString kMailURL = QStringLiteral("mailto:studio@") + kDomain;
inline const QString kUpdateFeedURL = kWebURL + QStringLiteral("/update/studio.json");
inline const QString kTermsURL = kWebURL + QStringLiteral("/terms.html");
inline const QString kDocsURL = kWebURL + QStringLiteral("/docs.html");

}  // namespace maker
