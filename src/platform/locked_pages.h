#pragma once
// Page-aligned, zeroed memory for buffers a real-time thread reads in place
// (disk-stream rings). Every page is written once at creation, so that it is
// resident before any reader arrives, and the pages are locked in physical
// memory when the system allows it (RLIMIT_MEMLOCK), so that they stay
// resident under memory pressure. The block owns whole pages, so
// unlocking one block never unlocks a neighbour's page.
//
// Create and destroy on a non-real-time thread; the memory itself may be used
// from any thread.
#include <cstddef>
#include <memory>

class LockedPages {
 public:
  // Maps `bytes` (rounded up to whole pages) of zeroed memory; nothing when the
  // system refuses the mapping or the block is larger than the machine's
  // physical memory (such a block could never stay resident).
  static std::unique_ptr<LockedPages> allocate(size_t bytes);

  ~LockedPages();  // unlocks and unmaps
  LockedPages(const LockedPages&) = delete;
  LockedPages& operator=(const LockedPages&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }  // the mapped bytes, whole pages
  bool locked() const { return locked_; }

 private:
  LockedPages(void* data, size_t size, bool locked) : data_(data), size_(size), locked_(locked) {}
  void* data_;
  size_t size_;
  bool locked_;
};
