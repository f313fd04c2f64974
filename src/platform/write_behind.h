#pragma once
// Writes handed over in order to a thread of their own, while their maker
// goes on: the kernel's copy into the page cache and its waits for the
// writeback of a long job no longer hold up what the job reads and computes.
// Each piece is a buffer taken from here, filled, and handed back with the
// descriptor whose end it belongs at; a written piece's buffer comes back for
// the next one, and at most a number of pieces wait, so a slow disk makes the
// maker wait instead of the pieces pile up in memory.
//
// Threads: every call on the maker's thread; the writing runs on its own.
// Without a thread to be had, each piece is written as it is handed over.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class WriteBehind {
 public:
  // Buffers reserve `pieceCapacity` bytes; `piecesInFlight` (at least 1) wait at most.
  WriteBehind(size_t pieceCapacity, size_t piecesInFlight);
  ~WriteBehind();  // after the pieces still queued are written
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // An empty buffer, once fewer than piecesInFlight pieces wait to be written.
  std::vector<uint8_t> buffer();
  // Queues the piece for the descriptor's position (its end, for a file
  // written only here). A failed write leaves the file short, as the
  // kernel's error would.
  void write(int fd, std::vector<uint8_t> piece);
  // Returns once every piece handed over is written.
  void drain();

 private:
  struct Piece {
    int fd;
    std::vector<uint8_t> bytes;
  };
  void run() noexcept;
  void written(std::vector<uint8_t> bytes);  // under mutex_

  const size_t pieceCapacity_;
  const size_t piecesInFlight_;
  std::mutex mutex_;
  std::condition_variable queued_;   // the writing thread waits for a piece
  std::condition_variable written_;  // the maker waits for room or the end
  std::deque<Piece> pieces_;                 // under mutex_: queued, not yet being written
  std::vector<std::vector<uint8_t>> spare_;  // under mutex_: written pieces' buffers
  size_t unwritten_ = 0;                     // under mutex_: pieces queued or being written
  bool stopping_ = false;                    // under mutex_
  std::thread thread_;
};
