#pragma once
// Whole transfers on POSIX descriptors, retrying interrupted and short calls,
// and a descriptor owned by a scope. Any thread; nothing here allocates. On a
// failure errno tells why.
#include <cstddef>
#include <cstdint>
#include <utility>

// Writes all `count` bytes at the descriptor's position; false on an error.
bool writeAll(int fd, const void* data, size_t count) noexcept;

// Writes all `count` bytes at `offset` without moving the descriptor's
// position; false on an error.
bool writeAllAt(int fd, const void* data, size_t count, uint64_t offset) noexcept;

// Reads up to `count` bytes at `offset` without moving the descriptor's
// position; the bytes read (fewer only where the file ends), or -1 on an error.
int64_t readAt(int fd, void* buffer, size_t count, uint64_t offset) noexcept;

// Closes its descriptor when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Closes now; false when nothing was open or the close failed (a late write
  // error shows here).
  bool close() noexcept;

 private:
  int fd_;
};
