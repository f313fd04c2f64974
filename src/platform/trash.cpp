// The freedesktop Trash (Trash specification 1.0): a file goes into the home
// trash when it lies on the home trash's file system, else into the trash of
// the top folder of its own file system; each with its "info" entry. A trash
// folder that is missing is made as the specification says; one that cannot
// be made leaves the file where it is, and the caller is told why. Nothing is
// ever moved anywhere else (the current folder, for one).
#include "platform/folders.h"
#include "platform/rename_no_replace.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platformfolders {

namespace {

struct TrashFolder {
  QString path;    // holds "files" and "info"
  QString topdir;  // empty for the home trash, whose entries name absolute paths
};

std::optional<dev_t> deviceOf(const QString& path) {
  struct stat st{};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return st.st_dev;
}

// XDG Base Directory: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
QString homeTrashPath() {
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  const QString base = QDir::isAbsolutePath(data) ? data : QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::cleanPath(base + QStringLiteral("/Trash"));
}

// Makes a folder and its missing parents with mode 0700, as the base directory
// specification asks of folders it needs.
bool makeFolder(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir() && !info.isSymLink()) return true;
  if (info.exists() || info.isSymLink()) return false;
  if (!makeFolder(info.absolutePath())) return false;
  return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

bool makeTrash(const QString& trash) {
  return makeFolder(trash) && makeFolder(trash + QStringLiteral("/files")) && makeFolder(trash + QStringLiteral("/info"));
}

// The top folder of the file system a path lies on: the last parent on its device.
QString topFolderOf(const QString& path, dev_t device) {
  QString top = QFileInfo(path).absolutePath();
  while (top != QStringLiteral("/")) {
    const QString up = QFileInfo(top).absolutePath();
    if (deviceOf(up) != device) break;
    top = up;
  }
  return top;
}

// $topdir/.Trash/$uid when $topdir/.Trash is a sticky folder and no link,
// else $topdir/.Trash-$uid; none when neither can be used.
std::optional<TrashFolder> topdirTrash(const QString& topdir) {
  const QString uid = QString::number(::getuid());
  const QString shared = topdir + QStringLiteral("/.Trash");
  struct stat st{};
  if (::lstat(QFile::encodeName(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
      makeTrash(shared + QLatin1Char('/') + uid))
    return TrashFolder{shared + QLatin1Char('/') + uid, topdir};
  const QString own = topdir + QStringLiteral("/.Trash-") + uid;
  if (makeTrash(own)) return TrashFolder{own, topdir};
  return std::nullopt;
}

std::optional<TrashFolder> trashFor(const QString& path, QString* why) {
  const std::optional<dev_t> device = deviceOf(path);
  if (!device) {
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
  }
  const QString home = homeTrashPath();
  // The home trash is made only for a file that can be renamed into it.
  QString existing = home;
  while (!QFileInfo::exists(existing) && existing != QStringLiteral("/")) existing = QFileInfo(existing).absolutePath();
  if (deviceOf(existing) == device) {
    if (makeTrash(home)) return TrashFolder{home, {}};
    *why = QStringLiteral("the Trash folder %1 cannot be made").arg(home);
    return std::nullopt;
  }
  const QString topdir = topFolderOf(path, *device);
  if (std::optional<TrashFolder> trash = topdirTrash(topdir)) return trash;
  *why = QStringLiteral("no Trash folder can be made on the file system of %1").arg(topdir);
  return std::nullopt;
}

// Claims a free name in the trash by creating its info file exclusively.
std::optional<QString> claimName(const TrashFolder& trash, const QString& fileName, const QByteArray& info) {
  for (int n = 1; n < 10000; ++n) {
    const QString name = n == 1 ? fileName : fileName + QLatin1Char('.') + QString::number(n);
    if (QFileInfo(trash.path + QStringLiteral("/files/") + name).exists()) continue;
    const QByteArray infoPath = QFile::encodeName(trash.path + QStringLiteral("/info/") + name + ".trashinfo");
    const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
    ::close(fd);
    if (written) return name;
    ::unlink(infoPath.constData());
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool moveToTrash(const QString& path, QString* error) {
  QString why;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const std::optional<TrashFolder> trash = trashFor(absolute, &why);
  if (!trash) {
    if (error) *error = why;
    return false;
  }
  const QString named = trash->topdir.isEmpty() ? absolute : QDir(trash->topdir).relativeFilePath(absolute);
  const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(named, "/") + "\nDeletionDate=" +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + "\n";
  const std::optional<QString> name = claimName(*trash, QFileInfo(absolute).fileName(), info);
  if (!name) {
    if (error) *error = QStringLiteral("the Trash folder %1 takes no entry").arg(trash->path);
    return false;
  }
  if (renameNoReplace(QFile::encodeName(absolute).toStdString(),
                      QFile::encodeName(trash->path + QStringLiteral("/files/") + *name).toStdString()))
    return true;
  if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
  QFile::remove(trash->path + QStringLiteral("/info/") + *name + QStringLiteral(".trashinfo"));
  return false;
}

}  // namespace platformfolders
