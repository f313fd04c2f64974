#include "platform/read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

namespace {

// A call a megabyte: few calls, and the disk's queue kept full.
constexpr uint64_t kPieceBytes = uint64_t{1} << 20;

}  // namespace

ReadAhead::ReadAhead(const std::filesystem::path& path, uint64_t window)
    : file_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), window_(window) {
  if (!file_.valid()) return;
  ::posix_fadvise(file_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the reader reads alone.
  }
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ReadAhead::reached(uint64_t offset) {
  {
    const std::lock_guard lock(mutex_);
    reached_ = offset;
  }
  changed_.notify_all();
}

void ReadAhead::run() noexcept {
  struct stat status{};
  if (::fstat(file_.get(), &status) != 0) return;
  const auto size = static_cast<uint64_t>(status.st_size);
  for (uint64_t ahead = 0; ahead < size; ahead += kPieceBytes) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || ahead < reached_ + window_; });
      if (stopping_) return;
    }
    // readahead(2) queues the reads into the page cache and copies nothing out
    // (a read into a buffer of our own cost more than the reader's own reads).
    // A file system without it leaves the reader to read alone.
    if (::readahead(file_.get(), static_cast<off64_t>(ahead), kPieceBytes) != 0) return;
  }
}
