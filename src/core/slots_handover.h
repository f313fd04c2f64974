#pragma once
// Documents the operating system hands to the application (file arguments, a
// second start handing over its files) and the "Main Window" menu command.
// Main thread only.
#include <QString>
#include <QStringList>
#include <optional>

// Handed over before the main view could take them; the main view takes them
// over right after it fills onOpenURL and onOpenInPlayer.
inline std::optional<QString> pendingOpenURL;
inline QStringList pendingOpenFiles;

// The first ".tlv" package (in any letter case) goes to onOpenURL, further
// packages are ignored; all other files together go to onOpenInPlayer. While a
// slot is empty its share waits in the pending values, replacing an earlier one.
void handleOpenURLs(const QStringList& paths);

// Brings the main window to the front and makes it active: the first window
// whose title begins with "talven ", else the first window; nothing without one.
void showMainWindow();
