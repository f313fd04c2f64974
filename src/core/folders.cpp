#include "core/folders.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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

std::optional<QString> privateFolderIn(const QString& parent, const QString& name) {
  const QString path = parent + name;
  const QByteArray native = QFile::encodeName(path);
  // Made with mode 0700 (the umask can only take bits away); one that exists
  // already must be a folder of ours, not a link, closed to everyone else.
  const bool made = ::mkdir(native.constData(), 0700) == 0;
  struct stat info {};
  const char* refusal = nullptr;
  if (!made && errno != EEXIST)
    refusal = "nicht anlegbar";
  else if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
    refusal = "kein Ordner";
  else if (info.st_uid != ::geteuid())
    refusal = "gehoert einem anderen Nutzer";
  else if ((info.st_mode & 077) != 0)
    refusal = "fuer andere offen";
  if (refusal) {
    talvenLog(TALVENLogLevel::error, "Temp-Ordner verweigert (" + std::string(refusal) + "): " + path.toStdString());
    return std::nullopt;
  }
  return path + QLatin1Char('/');
}

const QString& talvenTempFolder() {
  static const QString folder = [] {
    const QString name = QStringLiteral("talven-") + QString::number(::geteuid());
    if (auto shared = privateFolderIn(platformfolders::temporaryFolder(), name)) return *shared;
    // The name in the shared temporary folder is taken: fall back to the
    // user's own cache folder, which no other user can plant anything in.
    const QStringList caches = platformfolders::cachesFolders();
    const QString cache = (caches.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : caches.first());
    QDir().mkpath(cache);
    return privateFolderIn(cache + QLatin1Char('/'), name).value_or(cache + QLatin1Char('/') + name + QLatin1Char('/'));
  }();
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
  if (isAppOwnedPath(path)) return removeFileItem(path);
  const bool trashed = platformfolders::moveToTrash(path);
  talvenLog(TALVENLogLevel::warning,
            "Nutzerpfad -> Papierkorb: " + path.toStdString() + (trashed ? " ok" : " FEHLGESCHLAGEN"));
  return trashed;
}

bool removeFileItem(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return true;
  if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
  return QFile::remove(path);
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
