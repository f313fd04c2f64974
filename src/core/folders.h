#pragma once
// The system's own folders, the test whether a file lies in one of them, and the
// removal that deletes only there and moves every other file to the Trash.
// All but askForProjectFolder may be called from any thread.
#include <QString>
#include <QStringList>
#include <optional>

// <Application Support>/TALVEN: settings, themes, brand logo, profiles,
// "loudness_cache.json". Created (with parents) on every call; a failure to
// create it is left to the following write to report.
QString talvenSupportFolder();
// <Application Support>/TALVEN Studio: session folder, rigs, presets. Not created here.
QString talvenStudioFolder();
// The temporary base: the system temporary folder followed by "talven/" (ends
// with a slash). Computed once per process.
const QString& talvenTempFolder();

// The folders whose files the system may delete permanently, in test order: the
// temporary base, the system temporary folder, every Application Support folder
// + "TALVEN Studio", every user Caches folder.
QStringList appOwnedFolders();
// True when path lies in (or is) one of those folders, comparing whole path
// components: a sibling whose name only begins like an owned folder is not owned.
bool isAppOwnedPath(const QString& path);
// Removes a file or folder: permanently inside the owned folders, else to the
// Trash (with a warning line). True when nothing is left at path.
bool removeOrTrash(const QString& path);

// Asks the user to choose the folder for a new project (a stop alert, a folder
// panel, and a second alert when the folder is not empty). Main thread only.
std::optional<QString> askForProjectFolder();
