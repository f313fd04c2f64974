#pragma once
// Thin POSIX file handles for the package code: positioned reads that several
// threads may issue on one descriptor, and a streamed writer that replaces its
// destination only when the whole file has been written. Failures leave errno set.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PosixFile {
 public:
  PosixFile() = default;
  ~PosixFile();
  PosixFile(PosixFile&& other) noexcept;
  PosixFile& operator=(PosixFile&& other) noexcept;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Read-only; invalid when the path cannot be opened or is not a regular file.
  static PosixFile openForReading(const std::string& path);

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }
  // Reads exactly n bytes at offset; false on an error or when the file ends
  // first (errno is then 0). Any thread.
  bool readFully(uint64_t offset, void* buffer, size_t n) const;
  // Reads up to n bytes at offset; the count read (fewer at the end of the
  // file), or -1 on an error.
  int64_t readUpTo(uint64_t offset, void* buffer, size_t n) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The bytes of a regular file; none when it cannot be read whole.
std::optional<std::string> readWholeFile(const std::string& path);

class PosixWriter {
 public:
  ~PosixWriter();  // removes the temporary file unless committed
  PosixWriter(PosixWriter&& other) noexcept;
  PosixWriter(const PosixWriter&) = delete;
  PosixWriter& operator=(const PosixWriter&) = delete;
  PosixWriter& operator=(PosixWriter&&) = delete;

  // A new temporary file in the destination's folder.
  static PosixWriter createBeside(const std::string& destination);

  bool valid() const { return fd_ >= 0; }
  uint64_t position() const { return position_; }
  bool write(const void* data, size_t n);
  // Overwrites bytes already written.
  bool patch(uint64_t offset, const void* data, size_t n);
  // Flushes, syncs and renames the file over the destination.
  bool commit();

 private:
  PosixWriter() = default;
  bool flush();

  int fd_ = -1;
  std::string temp_;
  std::string destination_;
  std::vector<uint8_t> buffer_;
  uint64_t position_ = 0;
  bool committed_ = false;
};
