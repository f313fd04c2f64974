#include "core/unzip.h"

#include "core/jobs.h"
#include "core/log.h"
#include "core/package_types.h"
#include "core/tlv_container.h"
#include "core/zip_closers.h"
#include "core/zip_entries.h"
#include "platform/posix_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zip.h>

namespace {

// Exit statuses of the unzip tool that callers and logs know.
enum Status : int {
  kDamagedEntry = 2,
  kRefusedEntry = 3,
  kArchiveNotFound = 9,
  kWriteFailed = 50,
  kUnsupported = 81,
};

constexpr size_t kUnzipCopyBlock = 1 << 16;
// Space an unpacking leaves free on the target's file system.
constexpr uint64_t kFreeSpaceReserve = uint64_t{1} << 30;

[[noreturn]] void fail(int status) {
  if (jobCancelRequested.load()) throw TALVENError::unzipFailed("abgebrochen");
  throw TALVENError::unzipFailed("unzip returned " + std::to_string(status));
}

void throwIfCancelled() {
  if (jobCancelRequested.load()) throw TALVENError::unzipFailed("abgebrochen");
}

std::vector<TALVENZipEntry> entriesOrFail(zip_t* archive) {
  try {
    return checkedZipEntries(archive);
  } catch (const TALVENZipRefusal& refusal) {
    if (refusal.kind() == TALVENZipRefusal::Kind::damaged) fail(kDamagedEntry);
    talvenLog(TALVENLogLevel::warning, "Unzip: Eintrag verweigert (" + refusal.why() + "): " + refusal.entry());
    fail(kRefusedEntry);
  }
}

// The entry's path below the target, its parts joined by "/".
std::string relativePath(const TALVENZipEntry& entry) {
  std::string path;
  for (const std::string& part : entry.parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// Refuses an archive with an entry that declares more than its limit, before
// anything is written: a document bomb never reaches the disk.
void checkEntryLimits(const std::vector<TALVENZipEntry>& entries, const TALVENUnzipOptions& options) {
  if (!options.entryLimit) return;
  for (const TALVENZipEntry& entry : entries) {
    if (entry.directory) continue;
    const std::string path = relativePath(entry);
    if (const uint64_t limit = options.entryLimit(path); entry.size > limit) {
      talvenLog(TALVENLogLevel::warning, "Unzip: Eintrag verweigert (" + std::to_string(entry.size) +
                                             " Byte, erlaubt " + std::to_string(limit) + "): " + path);
      fail(kRefusedEntry);
    }
  }
}

// What an unpacking made, by path below the target, so that a failure can take
// it away again: files, then folders deepest first.
struct Made {
  std::vector<std::string> files;
  std::vector<std::string> folders;

  // Removes what is listed, through the target's folders without following
  // links; what cannot be removed stays.
  void remove(int root) const {
    for (const std::string& file : files) removeBelow(root, file, 0);
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) removeBelow(root, *folder, AT_REMOVEDIR);
  }

 private:
  static void removeBelow(int root, const std::string& path, int flags) {
    UniqueFd dir(::dup(root));
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
      dir = UniqueFd(::openat(dir.get(), path.substr(start, slash - start).c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!dir.valid()) return;
    }
    ::unlinkat(dir.get(), path.substr(start).c_str(), flags);
  }
};

// Refuses an archive whose files would leave less than the reserve free on the
// target's file system, before anything is written. Returns the files' total size.
uint64_t checkSpace(const std::vector<TALVENZipEntry>& entries, int target) {
  uint64_t total = 0;
  for (const TALVENZipEntry& entry : entries)
    if (!entry.directory && __builtin_add_overflow(total, entry.size, &total)) total = UINT64_MAX;
  struct statvfs vfs {};
  if (::fstatvfs(target, &vfs) != 0) return total;  // unknown: the writes report a full disk themselves
  const uint64_t free = uint64_t{vfs.f_bavail} * vfs.f_frsize;
  if (free < kFreeSpaceReserve || total > free - kFreeSpaceReserve) {
    talvenLog(TALVENLogLevel::error, "Unzip: " + std::to_string(total) + " Byte passen nicht (frei: " +
                                         std::to_string(free) + " Byte)");
    fail(kWriteFailed);
  }
  return total;
}

// Opens (creating when missing) one folder below dir; a link or a file in its
// place would lead out of the target and refuses the archive.
UniqueFd enterFolder(int dir, const std::string& part, const std::string& entryName, const std::string& path,
                     Made& made) {
  if (::mkdirat(dir, part.c_str(), 0777) == 0)
    made.folders.push_back(path);
  else if (errno != EEXIST)
    fail(kWriteFailed);
  UniqueFd next(::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!next.valid()) {
    if (errno == ELOOP || errno == ENOTDIR) {
      talvenLog(TALVENLogLevel::warning, "Unzip: Eintrag verweigert (Pfad verlaesst das Ziel): " + entryName);
      fail(kRefusedEntry);
    }
    fail(kWriteFailed);
  }
  return next;
}

// One entry's bytes in order. Checked: libzip's file reader, which inflates and
// verifies the CRC-32 after the last byte. Unchecked (stored entries only): two
// windows onto the archive, neither covering the whole entry, which libzip reads
// without a check.
class EntryReader {
 public:
  EntryReader(zip_t* archive, const TALVENZipEntry& entry, bool checkCRC) : archive_(archive), entry_(entry) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    const bool stored = zip_stat_index(archive, entry.index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_METHOD) &&
                        stat.comp_method == ZIP_CM_STORE;
    if (!checkCRC && stored && entry.size > 1) {
      windowEnds_ = {entry.size - 1, entry.size};
      return;
    }
    file_.reset(zip_fopen_index(archive, entry.index, 0));
    if (!file_) {
      const int error = zip_error_code_zip(zip_get_error(archive));
      fail(error == ZIP_ER_COMPNOTSUPP || error == ZIP_ER_ENCRNOTSUPP || error == ZIP_ER_NOPASSWD ? kUnsupported
                                                                                                   : kDamagedEntry);
    }
  }

  // Bytes read into buffer; 0 at the end; fails the archive on a read error.
  size_t read(std::vector<char>& buffer) {
    if (file_) {
      const zip_int64_t n = zip_fread(file_.get(), buffer.data(), buffer.size());
      if (n < 0) fail(kDamagedEntry);
      return static_cast<size_t>(n);
    }
    for (;;) {
      if (!window_) {
        if (next_ == windowEnds_.size()) return 0;
        const uint64_t start = next_ ? windowEnds_[next_ - 1] : 0;
        window_.reset(zip_source_zip(archive_, archive_, entry_.index, 0, start,
                                     static_cast<zip_int64_t>(windowEnds_[next_] - start)));
        if (!window_ || zip_source_open(window_.get()) < 0) fail(kDamagedEntry);
        ++next_;
      }
      const zip_int64_t n = zip_source_read(window_.get(), buffer.data(), buffer.size());
      if (n < 0) fail(kDamagedEntry);
      if (n > 0) return static_cast<size_t>(n);
      window_.reset();
    }
  }

 private:
  struct SourceCloser {
    void operator()(zip_source_t* source) const {
      zip_source_close(source);
      zip_source_free(source);
    }
  };
  zip_t* archive_;
  const TALVENZipEntry& entry_;
  std::unique_ptr<zip_file_t, EntryCloser> file_;
  std::vector<uint64_t> windowEnds_;  // unchecked: where each window ends
  size_t next_ = 0;
  std::unique_ptr<zip_source_t, SourceCloser> window_;
};

void extractFile(zip_t* archive, const TALVENZipEntry& entry, int dir, std::vector<char>& buffer,
                 const TALVENUnzipOptions& options, Made& made) {
  const std::string& name = entry.parts.back();
  // Replace what is there; removing a link (not its target) keeps writes inside.
  if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) fail(kWriteFailed);

  EntryReader source(archive, entry, options.checkCRC);
  UniqueFd target(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!target.valid()) fail(kWriteFailed);
  made.files.push_back(relativePath(entry));
  uint64_t written = 0;
  for (;;) {
    throwIfCancelled();
    const size_t n = source.read(buffer);
    if (n == 0) break;
    // Data beyond the declared size (which its limit and the room on the target
    // have passed) is damage, or a bomb: stop before writing it.
    if (n > entry.size - written) fail(kDamagedEntry);
    if (!writeAll(target.get(), buffer.data(), n)) fail(kWriteFailed);
    written += n;
    if (options.progress) options.progress->done.fetch_add(n, std::memory_order_relaxed);
  }
  if (written != entry.size) fail(kDamagedEntry);
  if (!target.close()) fail(kWriteFailed);
}

}  // namespace

uint64_t packageEntryMaxBytes(const std::string& name) {
  return name == "manifest.json" || name == "spatial.json" ? kPackageDocumentMaxBytes : UINT64_MAX;
}

double TALVENUnzipProgress::fraction() const {
  const uint64_t all = total.load(std::memory_order_relaxed);
  if (all == 0) return 0;
  return std::min(1.0, static_cast<double>(done.load(std::memory_order_relaxed)) / static_cast<double>(all));
}

void talvenUnzip(const QString& archivePath, const QString& destination, const TALVENUnzipOptions& options) {
  talvenLog(TALVENLogLevel::debug, "Unzipping: " + QFileInfo(archivePath).fileName().toStdString());

  int error = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(
      zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error));
  if (!archive) fail(kArchiveNotFound);
  const std::vector<TALVENZipEntry> entries = entriesOrFail(archive.get());

  checkEntryLimits(entries, options);

  QDir().mkpath(destination);
  const UniqueFd root(::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) fail(kWriteFailed);
  const uint64_t total = checkSpace(entries, root.get());
  if (options.progress) options.progress->total.store(total, std::memory_order_relaxed);

  Made made;
  try {
    std::vector<char> buffer(kUnzipCopyBlock);
    for (const TALVENZipEntry& entry : entries) {
      throwIfCancelled();
      const size_t folders = entry.directory ? entry.parts.size() : entry.parts.size() - 1;
      UniqueFd dir(::dup(root.get()));
      std::string path;
      for (size_t i = 0; i < folders; ++i) {
        path += (i ? "/" : "") + entry.parts[i];
        dir = enterFolder(dir.get(), entry.parts[i], entry.name, path, made);
      }
      if (!entry.directory) extractFile(archive.get(), entry, dir.get(), buffer, options, made);
    }
    throwIfCancelled();
  } catch (...) {
    made.remove(root.get());
    throw;
  }
}
