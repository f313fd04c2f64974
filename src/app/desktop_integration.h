#pragma once
// Makes the studio a desktop application for this user: a desktop entry that
// hands documents over as URLs (%U) and the MIME types of projects (*.tlv) and
// delivery packages (*.tlvd), in the user's XDG data folder. Written on the
// first start and again when the program has moved; the desktop's caches are
// refreshed when their tools are present. Main thread.
#include <QString>

inline const QString tlvMimeType = QStringLiteral("application/x-talven-tlv");
inline const QString tlvdMimeType = QStringLiteral("application/x-talven-tlvd");

// The desktop entry's text for the executable at that path.
QString desktopEntryText(const QString& executable);
// The shared-mime-info package describing both types.
QString mimePackageText();

// Installs both for the user when the entry is missing or names another
// executable. False when a file could not be written (the studio runs anyway).
bool installDesktopIntegration(const QString& executable);
