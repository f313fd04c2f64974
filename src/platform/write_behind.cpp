/*
 * One mutex guards the queue, the spare buffers and the count of unwritten pieces, shared by the
 * maker and one writing thread. A buffer goes from buffer() to the maker, through write() into the
 * queue, and on to run(), which writes it and puts it back among the spares. Both buffer() and
 * drain() wait on the count, not on the queue's length.
 */
#include "platform/write_behind.h"

#include "platform/posix_io.h"

#include <algorithm>
#include <system_error>
#include <utility>

WriteBehind::WriteBehind(size_t pieceCapacity, size_t piecesInFlight)
    : pieceCapacity_(pieceCapacity), piecesInFlight_(std::max<size_t>(piecesInFlight, 1)) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: write() writes each piece itself.
  }
}

WriteBehind::~WriteBehind() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::vector<uint8_t> WriteBehind::buffer() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [&] { return unwritten_ < piecesInFlight_; });
  if (spare_.empty()) {
    std::vector<uint8_t> fresh;
    fresh.reserve(pieceCapacity_);
    return fresh;
  }
  std::vector<uint8_t> reused = std::move(spare_.back());
  spare_.pop_back();
  return reused;
}

void WriteBehind::write(int fd, std::vector<uint8_t> piece) {
  if (!thread_.joinable()) {
    writeAll(fd, piece.data(), piece.size());
    const std::lock_guard lock(mutex_);
    written(std::move(piece));
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    pieces_.push_back({fd, std::move(piece)});
    ++unwritten_;
  }
  queued_.notify_one();
}

void WriteBehind::drain() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [&] { return unwritten_ == 0; });
}

void WriteBehind::written(std::vector<uint8_t> bytes) {
  // clear() keeps the capacity, so a reused buffer seldom allocates again.
  bytes.clear();
  spare_.push_back(std::move(bytes));
}

void WriteBehind::run() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [&] { return stopping_ || !pieces_.empty(); });
    // An empty queue here means stopping_ is set, so the destructor's join waits for the last
    // queued piece.
    if (pieces_.empty()) return;
    Piece piece = std::move(pieces_.front());
    pieces_.pop_front();
    // The maker can queue more during the disk write; this piece has left pieces_ but still counts
    // in unwritten_.
    lock.unlock();
    writeAll(piece.fd, piece.bytes.data(), piece.bytes.size());
    lock.lock();
    written(std::move(piece.bytes));
    --unwritten_;
    written_.notify_one();
  }
}
