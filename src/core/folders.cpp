#include "core/folders.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString applicationSupport() {
  const QStringList folders = platformfolders::applicationSupportFolders();
  return folders.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : folders.first();
}

// Absolute, "." and ".." resolved, no trailing slash.
QString standardised(const QString& path) { return QDir::cleanPath(QDir::current().absoluteFilePath(path)); }

bool isInside(const QString& path, const QString& folder) {
  return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

// Entries of a chosen project folder that count: hidden names (".…") do not.
qsizetype visibleEntryCount(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

}  // namespace

QString talvenSupportFolder() {
  const QString folder = applicationSupport() + QStringLiteral("/TALVEN");
  QDir().mkpath(folder);
  return folder;
}

QString talvenStudioFolder() { return applicationSupport() + QStringLiteral("/TALVEN Studio"); }

const QString& talvenTempFolder() {
  static const QString folder = platformfolders::temporaryFolder() + QStringLiteral("talven/");
  return folder;
}

QStringList appOwnedFolders() {
  QStringList owned{talvenTempFolder(), platformfolders::temporaryFolder()};
  for (const QString& support : platformfolders::applicationSupportFolders())
    owned << support + QStringLiteral("/TALVEN Studio");
  owned << platformfolders::cachesFolders();
  return owned;
}

bool isAppOwnedPath(const QString& path) {
  if (path.isEmpty()) return false;
  const QString target = standardised(path);
  for (const QString& folder : appOwnedFolders())
    if (!folder.isEmpty() && isInside(target, standardised(folder))) return true;
  return false;
}

bool removeOrTrash(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return true;
  if (isAppOwnedPath(path)) {
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
    return QFile::remove(path);
  }
  const bool trashed = platformfolders::moveToTrash(path);
  talvenLog(TALVENLogLevel::warning,
            "Nutzerpfad -> Papierkorb: " + path.toStdString() + (trashed ? " ok" : " FEHLGESCHLAGEN"));
  return trashed;
}

std::optional<QString> askForProjectFolder() {
  TALVENDialogs& dialogs = talvenDialogs();
  TALVENAlert stop;
  stop.style = TALVENAlert::Style::critical;
  stop.message = talvenLocalized(QStringLiteral("proj_folder_stop_title"));
  stop.informativeText = talvenLocalized(QStringLiteral("proj_folder_stop_msg"));
  stop.buttons = {talvenLocalized(QStringLiteral("proj_folder_stop_go")), talvenLocalized(QStringLiteral("cancel"))};
  if (dialogs.runAlert(stop) != 0) return std::nullopt;

  TALVENFolderPanel panel;
  panel.prompt = talvenLocalized(QStringLiteral("adm.pick.folder.ok"));
  panel.message = talvenLocalized(QStringLiteral("proj_folder_pick_short"));
  for (;;) {
    const std::optional<QString> folder = dialogs.chooseFolder(panel);
    if (!folder || folder->isEmpty()) return std::nullopt;
    const qsizetype count = visibleEntryCount(*folder);
    if (count == 0) return folder;

    TALVENAlert nonEmpty;
    nonEmpty.style = TALVENAlert::Style::warning;
    nonEmpty.message = talvenLocalized(QStringLiteral("proj_folder_nonempty_title"));
    nonEmpty.informativeText = talvenLocalizedFormat(QStringLiteral("proj_folder_nonempty_msg"),
                                                     {*folder, static_cast<qlonglong>(count)});
    nonEmpty.buttons = {talvenLocalized(QStringLiteral("proj_folder_pick_other")),
                        talvenLocalized(QStringLiteral("proj_folder_use_anyway")),
                        talvenLocalized(QStringLiteral("cancel"))};
    nonEmpty.destructiveButton = 1;
    const int choice = dialogs.runAlert(nonEmpty);
    if (choice == 1) return folder;
    if (choice != 0) return std::nullopt;
  }
}
