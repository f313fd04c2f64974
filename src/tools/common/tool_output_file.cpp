/*
 * Makes a temporary file beside the target on construction; the caller fills temporaryPath() and
 * then calls commit(). An empty temporary_ means that none could be made or that a failed commit
 * has cleaned it up. committed_ keeps the destructor from unlinking once the file has moved.
 */
#include "tools/common/tool_output_file.h"

#include "core/folders.h"
#include "platform/rename_no_replace.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat does not follow links, so a symbolic link counts as present even when what it points to is
// gone.
bool present(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

ToolOutputFile::ToolOutputFile(const std::string& target, Remover remove)
    : target_(target), remove_(remove ? std::move(remove) : Remover(removeOrTrash)) {
  std::error_code ignored;  // a folder that cannot be named makes no temporary file below
  const std::filesystem::path path = std::filesystem::absolute(target, ignored);
  // Hidden, in the same folder (so the final move stays in one file system),
  // and made only when no file holds the name yet.
  const std::string candidate = (path.parent_path() / (".talven_out_" +
                                                       QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() +
                                                       path.extension().native()))
                                    .native();
  const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    temporary_ = candidate;
  }
}

ToolOutputFile::~ToolOutputFile() {
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool ToolOutputFile::commit(QString* error) {
  const QString target = QFile::decodeName(QByteArray::fromStdString(target_));
  const auto fail = [&](const QString& reason) {
    if (error) *error = reason;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  };
  if (temporary_.empty()) return fail(QStringLiteral("no temporary file beside ") + target);
  if (present(target_)) {
    // The remover's return value is not used; whether the path is still taken afterwards decides.
    remove_(target);
    if (present(target_)) return fail(QStringLiteral("could not move the existing file away: ") + target);
  }
  // A file that appears after the check above makes this move fail instead of being overwritten.
  // The reason is built from errno before fail() unlinks, which could change errno.
  if (!renameNoReplace(temporary_, target_))
    return fail(QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + target);
  committed_ = true;
  return true;
}
