// The freedesktop Trash (version 1.0 of its standard): a file goes into the home
// trash when it lies on the home trash's file system, else into the trash of
// the top folder of its own file system; each with its "info" entry. A trash
// folder that is missing is made as that standard says; one that cannot
// be made leaves the file where it is, and the caller is told why. Nothing is
// ever moved anywhere else (the current folder, for one). Paths are handled as
// the bytes the file system holds, so a name that is no UTF-8 (a Latin-1 name
// from an old drive) is trashed under its own name.
#include "platform/folders.h"
#include "platform/rename_no_replace.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platformfolders {

namespace {

struct TrashFolder {
  std::string path;    // holds "files" and "info"
  std::string topdir;  // empty for the home trash, whose entries name absolute paths
};

std::string systemText(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

// The absolute path with "." and ".." resolved lexically and no trailing slash.
std::string cleaned(const std::string& path) {
  std::string clean = std::filesystem::path(path).lexically_normal().native();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  return clean;
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::optional<dev_t> deviceOf(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_dev;
}

bool exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// XDG Base Directory: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string homeTrashPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string base = data && data[0] == '/' ? std::string(data)
                                                   : QFile::encodeName(QDir::homePath()).toStdString() + "/.local/share";
  return cleaned(base + "/Trash");
}

// Makes a folder and its missing parents with mode 0700, as the freedesktop base
// directory standard asks of folders it needs.
bool makeFolder(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!makeFolder(parentOf(path))) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool makeTrash(const std::string& trash) {
  return makeFolder(trash) && makeFolder(trash + "/files") && makeFolder(trash + "/info");
}

// The top folder of the file system a path lies on: the last parent on its device.
std::string topFolderOf(const std::string& path, dev_t device) {
  std::string top = parentOf(path);
  while (top != "/") {
    const std::string up = parentOf(top);
    if (deviceOf(up) != device) break;
    top = up;
  }
  return top;
}

// $topdir/.Trash/$uid when $topdir/.Trash is a sticky folder and no link,
// else $topdir/.Trash-$uid; none when neither can be used.
std::optional<TrashFolder> topdirTrash(const std::string& topdir) {
  const std::string uid = std::to_string(::getuid());
  const std::string base = topdir == "/" ? "" : topdir;
  const std::string shared = base + "/.Trash";
  struct stat st{};
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
      makeTrash(shared + "/" + uid))
    return TrashFolder{shared + "/" + uid, topdir};
  const std::string own = base + "/.Trash-" + uid;
  if (makeTrash(own)) return TrashFolder{own, topdir};
  return std::nullopt;
}

std::optional<TrashFolder> trashFor(const std::string& path, std::string* why) {
  const std::optional<dev_t> device = deviceOf(path);
  if (!device) {
    *why = systemText(errno);
    return std::nullopt;
  }
  const std::string home = homeTrashPath();
  // The home trash is made only for a file that can be renamed into it.
  std::string existing = home;
  while (!exists(existing) && existing != "/") existing = parentOf(existing);
  if (deviceOf(existing) == device) {
    if (makeTrash(home)) return TrashFolder{home, {}};
    *why = "the Trash folder " + home + " cannot be made";
    return std::nullopt;
  }
  const std::string topdir = topFolderOf(path, *device);
  if (std::optional<TrashFolder> trash = topdirTrash(topdir)) return trash;
  *why = "no Trash folder can be made on the file system of " + topdir;
  return std::nullopt;
}

// RFC 2396 escaping of a path's bytes with "/" kept, as the Trash standard asks of "Path=".
std::string percentEncoded(const std::string& bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || std::strchr("-._~/", c)) {
      text += c;
      continue;
    }
    text += '%';
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text;
}

// Claims a free name in the trash by creating its info file exclusively.
std::optional<std::string> claimName(const TrashFolder& trash, const std::string& fileName, const std::string& info) {
  for (int n = 1; n < 10000; ++n) {
    const std::string name = n == 1 ? fileName : fileName + "." + std::to_string(n);
    if (exists(trash.path + "/files/" + name)) continue;
    const std::string infoPath = trash.path + "/info/" + name + ".trashinfo";
    const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    const bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
    ::close(fd);
    if (written) return name;
    ::unlink(infoPath.c_str());
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool moveToTrash(const std::string& path, std::string* error) {
  std::string why;
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    std::error_code failed;
    absolute = std::filesystem::current_path(failed).native() + "/" + absolute;
  }
  absolute = cleaned(absolute);
  const std::optional<TrashFolder> trash = trashFor(absolute, &why);
  if (!trash) {
    if (error) *error = why;
    return false;
  }
  const std::string named =
      trash->topdir.empty() ? absolute : absolute.substr(trash->topdir.size() + (trash->topdir == "/" ? 0 : 1));
  char when[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string info = "[Trash Info]\nPath=" + percentEncoded(named) + "\nDeletionDate=" + when + "\n";
  const std::optional<std::string> name = claimName(*trash, nameOf(absolute), info);
  if (!name) {
    if (error) *error = "the Trash folder " + trash->path + " takes no entry";
    return false;
  }
  if (renameNoReplace(absolute, trash->path + "/files/" + *name)) return true;
  if (error) *error = systemText(errno);
  ::unlink((trash->path + "/info/" + *name + ".trashinfo").c_str());
  return false;
}

bool moveToTrash(const QString& path, QString* error) {
  std::string why;
  if (moveToTrash(QFile::encodeName(path).toStdString(), &why)) return true;
  if (error) *error = QString::fromStdString(why);
  return false;
}

}  // namespace platformfolders
