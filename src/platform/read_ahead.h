#pragma once
// A file's reads into the page cache queued on a thread of its own, a window
// (in bytes) ahead of its reader. A reader that parses what it reads asks the
// disk for each piece only once it gets there; read ahead beside it, the file
// comes at the disk's pace while the reader computes, also when writes of its
// own share the disk.
//
// Threads: construct, report and destroy on the reader's thread; the reading
// ahead runs on its own. Without a thread or the file, nothing is read ahead
// and the reader reads as it would alone.
#include "platform/posix_io.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

class ReadAhead {
 public:
  ReadAhead(const std::filesystem::path& path, uint64_t window);
  ~ReadAhead();  // stops after the piece being read and joins
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The reader has got to `offset`: the file is read ahead up to offset + window.
  void reached(uint64_t offset);

 private:
  void run() noexcept;

  UniqueFd file_;
  const uint64_t window_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t reached_ = 0;   // under mutex_
  bool stopping_ = false;  // under mutex_
  std::thread thread_;
};
