#include "platform/locked_pages.h"

#include <sys/mman.h>
#include <unistd.h>

std::unique_ptr<LockedPages> LockedPages::allocate(size_t bytes) {
  const long pageSize = sysconf(_SC_PAGESIZE);
  const long physicalPages = sysconf(_SC_PHYS_PAGES);
  if (pageSize <= 0) return nullptr;
  const size_t page = static_cast<size_t>(pageSize);
  const size_t pages = bytes / page + (bytes % page != 0 ? 1 : 0);
  if (pages == 0 || (physicalPages > 0 && pages > static_cast<size_t>(physicalPages))) return nullptr;
  const size_t size = pages * page;
  // Populated at the mapping: the kernel gives every page its own frame in one
  // call, far cheaper than a fault per page (under a hypervisor each fault is
  // an exit).
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (data == MAP_FAILED) return nullptr;
  // Where the system does not populate, fresh anonymous pages all map the
  // shared zero page until written; a write gives each its own resident page
  // now rather than at the first real write. (Locking would fault them in too,
  // but where it is refused, or stubbed out as under the sanitizers, the
  // writes still do.)
  auto* bytesOut = static_cast<volatile unsigned char*>(data);
  for (size_t offset = 0; offset < size; offset += page) bytesOut[offset] = 0;
  const bool locked = mlock(data, size) == 0;
  return std::unique_ptr<LockedPages>(new LockedPages(data, size, locked));
}

LockedPages::~LockedPages() {
  if (locked_) munlock(data_, size_);
  munmap(data_, size_);
}
