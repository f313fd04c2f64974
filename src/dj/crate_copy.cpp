/*
 * Brings a package into the crate folder and gives back the path to load from. crateCopyInto first
 * looks for a reason not to copy, then picks a name and hands the work to copyInto. That writes a
 * temporary file beside the target and renames it at the end, so the target's name never holds a
 * half-written copy. The modification time it stamps on the copy is what sameFile recognises on a
 * later drop.
 */
#include "dj/crate_copy.h"

#include "core/log.h"
#include "dj/dj_prefs.h"
#include "platform/posix_io.h"
#include "platform/rename_no_replace.h"
#include "player/music_library.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Carried in an optional where a value means failure and an empty one means success.
struct CopyFailure {
  std::string reason;
};

void logFailure(const std::string& reason) { talvenLog(TALVENLogLevel::warning, "crate copy failed: " + reason); }

std::string errnoText() { return std::strerror(errno); }

bool sameFile(const struct stat& source, const QString& path) {
  struct stat target {};
  if (::stat(path.toStdString().c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return false;
  return target.st_size == source.st_size && target.st_mtim.tv_sec == source.st_mtim.tv_sec &&
         target.st_mtim.tv_nsec == source.st_mtim.tv_nsec;
}

// lstat rather than stat: a symbolic link that points nowhere still holds the name, though stat
// would find nothing there.
bool nameTaken(const QString& path) {
  struct stat entry {};
  return ::lstat(path.toStdString().c_str(), &entry) == 0;
}

// Moves the whole file in the kernel where the file systems allow it, else
// through a buffer. False with errno on a read or write error.
bool copyBytes(int in, int out) {
  constexpr size_t kChunk = size_t(1) << 30;
  bool kernelCopy = true;
  while (kernelCopy) {
    // With null offsets both descriptors advance their own positions, so if the kernel copy gives
    // up partway, the buffer loop carries on from that byte.
    const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
    if (moved == 0) return true;
    if (moved > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    kernelCopy = false;
  }
  std::vector<char> buffer(size_t(1) << 20);
  while (true) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!writeAll(out, buffer.data(), static_cast<size_t>(got))) return false;
  }
}

// Copies source into a temporary file in the target's folder with the
// source's modification time, then gives it the target's name: replacing what
// is there, or only when the name is free.
std::optional<CopyFailure> copyInto(const std::string& source, const QString& target, bool replace) {
  // The path may name something else by now than when the caller checked it: O_NONBLOCK keeps the
  // open from waiting on a pipe, and fstat judges the file actually opened.
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in.valid()) return CopyFailure{errnoText()};
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return CopyFailure{errnoText()};
  if (!S_ISREG(info.st_mode)) return CopyFailure{"not a regular file"};
  // In the target's folder because a rename cannot cross file systems. mkostemp replaces the six X
  // in place.
  std::string temp = (QFileInfo(target).absolutePath() + "/." + QFileInfo(target).fileName() + ".XXXXXX").toStdString();
  UniqueFd out(::mkostemp(temp.data(), O_CLOEXEC));
  if (!out.valid()) return CopyFailure{errnoText()};
  // The caller's errnoText() is evaluated before this body runs, so unlink cannot change the errno
  // being reported.
  const auto fail = [&temp](std::string reason) {
    ::unlink(temp.c_str());
    return CopyFailure{std::move(reason)};
  };
  if (!copyBytes(in.get(), out.get())) return fail(errnoText());
  const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
  // mkostemp creates the file for its owner alone. The mask passes on read and write bits only:
  // 0755 becomes 0644. The time is set after the last write, which would otherwise change it.
  if (::fchmod(out.get(), info.st_mode & 0666) != 0 || ::futimens(out.get(), times) != 0) return fail(errnoText());
  // Some write errors surface only on close, so it must succeed before the rename.
  if (!out.close()) return fail(errnoText());
  const std::string to = target.toStdString();
  const bool moved = replace ? ::rename(temp.c_str(), to.c_str()) == 0 : renameNoReplace(temp, to);
  if (!moved) return fail(errnoText());
  return std::nullopt;
}

}  // namespace

int64_t fileSizeBytes(const QString& path) {
  struct stat info {};
  if (::stat(path.toStdString().c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

// Hashes the path's text, not the file's contents, so a package edited in place keeps its suffix
// and its stale copy can be found.
QString shortPathHash(const QString& path) {
  const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toHex().left(6)).toUpper();
}

std::optional<QString> crateFolderForCopy() {
  if (!ensureMusicLibraryFolders()) return std::nullopt;
  return djCrateFolder().value_or(musicLibraryRoot() + QStringLiteral("/tracks"));
}

std::optional<QString> crateCopy(const QString& package) {
  const std::optional<QString> crate = crateFolderForCopy();
  if (!crate) return std::nullopt;
  return crateCopyInto(package, *crate);
}

std::optional<QString> crateCopyInto(const QString& package, const QString& crate) {
  const QString source = QDir::cleanPath(QFileInfo(package).absoluteFilePath());
  const QString folder = QDir::cleanPath(QFileInfo(crate).absoluteFilePath());
  // The added slash keeps "/music/crate2/a.tlv" from counting as inside "/music/crate".
  if (source.startsWith(folder + QLatin1Char('/'))) return package;

  const std::string sourcePath = source.toStdString();
  struct stat info {};
  if (::stat(sourcePath.c_str(), &info) != 0) {
    logFailure(errnoText());
    return std::nullopt;
  }
  // A pipe or device is never opened: reading one could block or act on the device.
  if (!S_ISREG(info.st_mode)) {
    logFailure("not a regular file");
    return std::nullopt;
  }
  const QString base = QFileInfo(package).completeBaseName();
  QString target = folder + QLatin1Char('/') + base + QStringLiteral(".tlv");
  bool replace = false;
  if (nameTaken(target)) {
    if (sameFile(info, target)) return target;
    // The name holds another package: this one's own name comes from its
    // path, and an earlier copy there that no longer matches is refreshed.
    target = folder + QLatin1Char('/') + base + QLatin1Char('_') + shortPathHash(package) + QStringLiteral(".tlv");
    if (sameFile(info, target)) return target;
    // Only the name with the hash may be overwritten; a file under the plain name is left alone.
    replace = nameTaken(target);
  }
  if (const std::optional<CopyFailure> failure = copyInto(sourcePath, target, replace)) {
    logFailure(failure->reason);
    return std::nullopt;
  }
  return target;
}
