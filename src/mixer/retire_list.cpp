#include "mixer/retire_list.h"

void RetireList::retire(std::shared_ptr<const void> item, uint64_t lastCommandSeq) {
  if (!item) return;
  // A block or pass that reads this epoch or a later one started after the item
  // was unlinked; once such a block has finished nobody can still hold it.
  const uint64_t epoch = epoch_.fetch_add(1, std::memory_order_acq_rel) + 1;
  items_.push_back({std::move(item), lastCommandSeq, epoch});
  collect();
}

void RetireList::collect() {
  const uint64_t finished = finishedEpoch_.load(std::memory_order_acquire);
  const uint64_t applied = appliedSeq_.load(std::memory_order_acquire);
  const uint64_t passed = passFinished_.load(std::memory_order_acquire);
  // Items arrive with rising epochs and command sequences, so the ones no reader
  // can still see are the oldest: freeing from the front keeps retiring tens of
  // thousands of buffers at once (closing a large package) linear.
  while (!items_.empty()) {
    const Item& i = items_.front();
    if (i.epoch > finished || i.seq > applied || i.epoch > passed) break;
    items_.pop_front();
  }
}
