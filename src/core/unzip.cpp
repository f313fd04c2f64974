#include "core/unzip.h"

#include "core/jobs.h"
#include "core/log.h"
#include "core/package_types.h"
#include "platform/posix_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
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

constexpr size_t kCopyBlock = 1 << 16;

[[noreturn]] void fail(int status) {
  if (jobCancelRequested.load()) throw TALVENError::unzipFailed("abgebrochen");
  throw TALVENError::unzipFailed("unzip returned " + std::to_string(status));
}

void throwIfCancelled() {
  if (jobCancelRequested.load()) throw TALVENError::unzipFailed("abgebrochen");
}

[[noreturn]] void refuse(const std::string& name, const char* why) {
  talvenLog(TALVENLogLevel::warning, "Unzip: Eintrag verweigert (" + std::string(why) + "): " + name);
  fail(kRefusedEntry);
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct Entry {
  zip_uint64_t index;
  std::string name;
  std::vector<std::string> parts;  // path components, "." and empty ones dropped
  bool directory;
};

// Checks every entry before anything is written.
std::vector<Entry> checkedEntries(zip_t* archive) {
  std::vector<Entry> entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(archive, index, 0);
    if (!rawName) fail(kDamagedEntry);
    Entry entry{index, rawName, {}, false};
    if (entry.name.empty()) continue;
    if (entry.name.front() == '/') refuse(entry.name, "absolut");

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
      refuse(entry.name, "Link");

    size_t start = 0;
    while (start <= entry.name.size()) {
      const size_t end = std::min(entry.name.find('/', start), entry.name.size());
      const std::string part = entry.name.substr(start, end - start);
      if (part == "..") refuse(entry.name, "..");
      if (!part.empty() && part != ".") entry.parts.push_back(part);
      start = end + 1;
    }
    entry.directory = entry.name.back() == '/';
    if (!entry.parts.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

// Opens (creating when missing) one folder below dir; a link or a file in its
// place would lead out of the target and refuses the archive.
UniqueFd enterFolder(int dir, const std::string& part, const std::string& entryName) {
  if (::mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST) fail(kWriteFailed);
  UniqueFd next(::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!next.valid()) {
    if (errno == ELOOP || errno == ENOTDIR) refuse(entryName, "Pfad verlaesst das Ziel");
    fail(kWriteFailed);
  }
  return next;
}

void extractFile(zip_t* archive, const Entry& entry, int dir, std::vector<char>& buffer) {
  const std::string& name = entry.parts.back();
  // Replace what is there; removing a link (not its target) keeps writes inside.
  if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) fail(kWriteFailed);

  std::unique_ptr<zip_file_t, EntryCloser> source(zip_fopen_index(archive, entry.index, 0));
  if (!source) {
    const int error = zip_error_code_zip(zip_get_error(archive));
    fail(error == ZIP_ER_COMPNOTSUPP || error == ZIP_ER_ENCRNOTSUPP || error == ZIP_ER_NOPASSWD ? kUnsupported
                                                                                                 : kDamagedEntry);
  }
  UniqueFd target(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!target.valid()) fail(kWriteFailed);
  for (;;) {
    throwIfCancelled();
    const zip_int64_t n = zip_fread(source.get(), buffer.data(), buffer.size());
    if (n < 0) fail(kDamagedEntry);
    if (n == 0) break;
    if (!writeAll(target.get(), buffer.data(), static_cast<size_t>(n))) fail(kWriteFailed);
  }
  if (!target.close()) fail(kWriteFailed);
}

}  // namespace

void talvenUnzip(const QString& archivePath, const QString& destination) {
  talvenLog(TALVENLogLevel::debug, "Unzipping: " + QFileInfo(archivePath).fileName().toStdString());

  int error = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(
      zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error));
  if (!archive) fail(kArchiveNotFound);
  const std::vector<Entry> entries = checkedEntries(archive.get());

  QDir().mkpath(destination);
  const UniqueFd root(::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) fail(kWriteFailed);

  std::vector<char> buffer(kCopyBlock);
  for (const Entry& entry : entries) {
    throwIfCancelled();
    const size_t folders = entry.directory ? entry.parts.size() : entry.parts.size() - 1;
    UniqueFd dir(::dup(root.get()));
    for (size_t i = 0; i < folders; ++i) dir = enterFolder(dir.get(), entry.parts[i], entry.name);
    if (!entry.directory) extractFile(archive.get(), entry, dir.get(), buffer);
  }
  throwIfCancelled();
}
