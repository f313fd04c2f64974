#include "core/stored_zip.h"

#include "platform/dispatch.h"
#include "platform/posix_io.h"

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr uint64_t kLimit32 = 0xFFFFFFFFu;  // from here on the 64-bit extension is needed
constexpr size_t kMaxEntries = 0xFFFF;
constexpr uint16_t kMadeByUnix = (3u << 8) | 20u;  // host Unix, format 2.0
constexpr uint16_t kFlagUTF8 = 1u << 11;
constexpr size_t kPiece = size_t{4} << 20;  // large pieces keep the copy near the disk's speed

struct Planned {
  const StoredZipEntry* entry = nullptr;
  uint64_t size = 0;
  uint64_t offset = 0;  // of the local header
  uint32_t crc = 0;
  uint16_t dosTime = 0, dosDate = 0;
  uint32_t mode = 0;
  uint16_t flags = 0;
};

std::string errorText(const std::string& what) { return what + ": " + std::strerror(errno); }

// MS-DOS time and date in local time, as ZIP tools write them; times before 1980 become 1980-01-01.
void setDosTime(Planned& planned, time_t modified) {
  struct tm local {};
  if (localtime_r(&modified, &local) == nullptr || local.tm_year < 80) {
    planned.dosTime = 0;
    planned.dosDate = (1 << 5) | 1;
    return;
  }
  planned.dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  planned.dosDate = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

bool isAscii(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

class LittleEndian {
 public:
  void u16(uint32_t value) {
    bytes_.push_back(static_cast<char>(value & 0xFF));
    bytes_.push_back(static_cast<char>((value >> 8) & 0xFF));
  }
  void u32(uint64_t value) {
    u16(static_cast<uint32_t>(value & 0xFFFF));
    u16(static_cast<uint32_t>((value >> 16) & 0xFFFF));
  }
  void text(const std::string& value) { bytes_ += value; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The fields the local and the central header share, from "version needed" to the name's length.
void commonFields(LittleEndian& out, const Planned& planned) {
  out.u16(planned.entry->folder ? 20 : 10);
  out.u16(planned.flags);
  out.u16(0);  // stored
  out.u16(planned.dosTime);
  out.u16(planned.dosDate);
  out.u32(planned.crc);
  out.u32(planned.size);
  out.u32(planned.size);
  out.u16(static_cast<uint32_t>(planned.entry->name.size()));
  out.u16(0);  // no extra field
}

// Writes bytes at their place in the archive, or throws the reason.
void placeBytes(int fd, const char* data, size_t length, uint64_t offset, const std::string& what) {
  if (!writeAllAt(fd, data, length, offset)) throw std::runtime_error(errorText(what));
}

// Copies one file's bytes to their place in the archive, checksumming them on
// the way. Returns the reason when it fails, empty when the file went whole.
std::string copyChecked(Planned& planned, int archive) {
  const std::string& path = planned.entry->path.string();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errorText(path);
  const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
    ::close(*f);
    delete f;
  });
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const std::unique_ptr<char[]> piece(new char[kPiece]);
  uLong crc = crc32_z(0, Z_NULL, 0);
  uint64_t at = planned.offset + kLocalHeaderSize + planned.entry->name.size();
  for (uint64_t left = planned.size; left > 0;) {
    const ssize_t n = ::read(fd, piece.get(), static_cast<size_t>(std::min<uint64_t>(left, kPiece)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errorText(path);
    if (n == 0) return path + ": shorter than when it was listed";
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.get()), static_cast<z_size_t>(n));
    try {
      placeBytes(archive, piece.get(), static_cast<size_t>(n), at, "archive");
    } catch (const std::exception& error) {
      return error.what();
    }
    at += static_cast<uint64_t>(n);
    left -= static_cast<uint64_t>(n);
  }
  char extra = 0;
  if (::read(fd, &extra, 1) > 0) return path + ": longer than when it was listed";
  planned.crc = static_cast<uint32_t>(crc);
  return {};
}

// A name for the archive being built beside target, created exclusively so that
// it is never another writer's file; the process's umask gives its permissions.
std::pair<fs::path, int> createTemporary(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                                         std::to_string(counter.fetch_add(1)) + ".part");
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return {candidate, fd};
    if (errno != EEXIST) throw std::runtime_error(errorText(target.string()));
  }
  throw std::runtime_error(target.string() + ": no free temporary name");
}

// The files' bytes side by side on the pool, then every local header, then the
// central directory and its end record.
void writeArchive(std::vector<Planned>& plan, int fd, uint64_t centralOffset, uint64_t centralSize,
                  const fs::path& target) {
  std::vector<std::string> failures(plan.size());
  concurrentPerform(plan.size(), [&, archive = fd](size_t i) {
    if (!plan[i].entry->folder) failures[i] = copyChecked(plan[i], archive);
  });
  for (const std::string& failure : failures)
    if (!failure.empty()) throw std::runtime_error(failure);

  LittleEndian central;
  for (const Planned& planned : plan) {
    LittleEndian local;
    local.u32(kLocalSignature);
    commonFields(local, planned);
    local.text(planned.entry->name);
    placeBytes(fd, local.bytes().data(), local.bytes().size(), planned.offset, target.string());

    central.u32(kCentralSignature);
    central.u16(kMadeByUnix);
    commonFields(central, planned);
    central.u16(0);  // no comment
    central.u16(0);  // disk
    central.u16(0);  // internal attributes
    central.u32((static_cast<uint64_t>(planned.mode & 0xFFFF) << 16) | (planned.entry->folder ? 0x10u : 0u));
    central.u32(planned.offset);
    central.text(planned.entry->name);
  }
  central.u32(kEndSignature);
  central.u16(0);
  central.u16(0);
  central.u16(static_cast<uint32_t>(plan.size()));
  central.u16(static_cast<uint32_t>(plan.size()));
  central.u32(centralSize);
  central.u32(centralOffset);
  central.u16(0);  // no archive comment
  placeBytes(fd, central.bytes().data(), central.bytes().size(), centralOffset, target.string());
}

}  // namespace

bool writeStoredZip(const std::vector<StoredZipEntry>& entries, const fs::path& target) {
  if (entries.size() > kMaxEntries) return false;

  // Every entry's place is known before a byte is written: sizes come from the listing.
  std::vector<Planned> plan(entries.size());
  uint64_t offset = 0, centralSize = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    Planned& planned = plan[i];
    planned.entry = &entries[i];
    struct stat info {};
    if (::stat(entries[i].path.c_str(), &info) != 0) throw std::runtime_error(errorText(entries[i].path.string()));
    planned.size = entries[i].folder ? 0 : static_cast<uint64_t>(info.st_size);
    planned.mode = static_cast<uint32_t>(info.st_mode);
    planned.flags = isAscii(entries[i].name) ? 0 : kFlagUTF8;
    setDosTime(planned, info.st_mtime);
    planned.offset = offset;
    if (planned.size >= kLimit32 || offset >= kLimit32) return false;
    offset += kLocalHeaderSize + entries[i].name.size() + planned.size;
    centralSize += kCentralHeaderSize + entries[i].name.size();
  }
  const uint64_t centralOffset = offset;
  if (centralOffset >= kLimit32 || centralOffset + centralSize >= kLimit32) return false;

  const std::pair<fs::path, int> created = createTemporary(target);
  const fs::path& temporary = created.first;
  const int fd = created.second;
  const auto discard = [&temporary] {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  };
  try {
    writeArchive(plan, fd, centralOffset, centralSize, target);
  } catch (...) {
    ::close(fd);
    discard();
    throw;
  }
  // A failed close can be the first report of a failed write.
  if (::close(fd) != 0) {
    discard();
    throw std::runtime_error(errorText(target.string()));
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) {
    discard();
    throw std::runtime_error(target.string() + ": " + ec.message());
  }
  return true;
}
