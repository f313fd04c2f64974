#include "tlvd/posix_file.h"

#include "platform/posix_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t writeBufferBytes = 1 << 20;
}  // namespace

PosixFile::~PosixFile() {
  if (fd_ >= 0) ::close(fd_);
}

PosixFile::PosixFile(PosixFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

PosixFile PosixFile::openForReading(const std::string& path) {
  PosixFile file;
  // Non-blocking open so that a FIFO named by a package cannot stall the caller;
  // anything but a regular file is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return file;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return file;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.fd_ = fd;
  file.size_ = static_cast<uint64_t>(st.st_size);
  return file;
}

int64_t PosixFile::readUpTo(uint64_t offset, void* buffer, size_t n) const { return readAt(fd_, buffer, n, offset); }

bool PosixFile::readFully(uint64_t offset, void* buffer, size_t n) const {
  errno = 0;
  return readUpTo(offset, buffer, n) == static_cast<int64_t>(n);
}

PosixWriter::~PosixWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

PosixWriter::PosixWriter(PosixWriter&& other) noexcept
    : fd_(other.fd_),
      temp_(std::move(other.temp_)),
      destination_(std::move(other.destination_)),
      buffer_(std::move(other.buffer_)),
      position_(other.position_),
      committed_(other.committed_) {
  other.fd_ = -1;
  other.temp_.clear();
}

PosixWriter PosixWriter::createBeside(const std::string& destination) {
  PosixWriter writer;
  writer.destination_ = destination;
  std::string pattern = destination + ".tmp-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return writer;
  // mkstemp makes the file private; the archive gets the usual permissions
  // (umask cannot be read without changing it, which would race other threads).
  ::fchmod(fd, 0644);
  writer.fd_ = fd;
  writer.temp_ = pattern;
  writer.buffer_.reserve(writeBufferBytes);
  return writer;
}

bool PosixWriter::flush() {
  if (buffer_.empty()) return true;
  const bool ok = writeAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool PosixWriter::write(const void* data, size_t n) {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  position_ += n;
  if (buffer_.size() + n <= writeBufferBytes) {
    buffer_.insert(buffer_.end(), p, p + n);
    return true;
  }
  return flush() && writeAll(fd_, p, n);
}

bool PosixWriter::patch(uint64_t offset, const void* data, size_t n) {
  if (fd_ < 0 || !flush()) return false;
  return ::pwrite(fd_, data, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
}

bool PosixWriter::commit() {
  if (fd_ < 0 || !flush() || ::fsync(fd_) != 0) return false;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return false;
  if (::rename(temp_.c_str(), destination_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  const PosixFile file = PosixFile::openForReading(path);
  if (!file.valid()) return std::nullopt;
  std::string bytes(file.size(), '\0');
  if (!file.readFully(0, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}
