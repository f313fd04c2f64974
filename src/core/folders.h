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
// The temporary base: the system temporary folder followed by "talven-<uid>/",
// a folder of this user with mode 0700 (ends with a slash). Computed once per
// process. A folder of that name owned by another user, open to others or not
// a folder is never used (it is logged); the base then lies in the user's cache
// folder instead.
const QString& talvenTempFolder();

// parent + name as a private folder of this user: made with mode 0700 when
// missing; when it exists, it must be a folder (not a link) owned by this user
// and closed to group and others. Gives the path with a trailing slash; none
// (and an error line) when it is refused.
std::optional<QString> privateFolderIn(const QString& parent, const QString& name);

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
// Deletes a file, or a folder with everything in it, permanently wherever it
// lies (a link is removed, never what it points to). True when nothing is left
// at path; callers that clean up after themselves may ignore the answer.
bool removeFileItem(const QString& path);

// Asks the user to choose the folder for a new project (a stop alert, a folder
// panel, and a second alert when the folder is not empty). Main thread only.
std::optional<QString> askForProjectFolder();
