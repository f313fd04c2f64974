/*
 * Bookkeeping for the player's background work: which paths are in progress, and which still wait
 * and for what. In PlayerWorkList, reorder() replaces the waiting list and says how many workers
 * to start, and each worker then calls take() until it gets nothing. waiting_ and workOf_ hold the
 * same paths and change together under lock_.
 */
#include "player/player_work.h"

SerialQueue& playerWarmQueue() {
  static SerialQueue queue(QStringLiteral("talven.player.warm"));
  return queue;
}

SerialQueue& playerLiftQueue() {
  static SerialQueue queue(QStringLiteral("talven.player.lift"));
  return queue;
}

bool insertWarmingPath(const QString& path) {
  const std::lock_guard lock(playerWorkLock);
  // QSet's insert doesn't tell whether the value was new, so the sizes are compared.
  const qsizetype before = warmingPaths.size();
  warmingPaths.insert(path);
  return warmingPaths.size() != before;
}

void removeWarmingPath(const QString& path) {
  const std::lock_guard lock(playerWorkLock);
  warmingPaths.remove(path);
}

void clearWarmingPaths() {
  const std::lock_guard lock(playerWorkLock);
  warmingPaths.clear();
}

bool isWarmingPath(const QString& path) {
  const std::lock_guard lock(playerWorkLock);
  return warmingPaths.contains(path);
}

bool insertLiftingPath(const QString& path) {
  const std::lock_guard lock(playerWorkLock);
  const qsizetype before = liftingPaths.size();
  liftingPaths.insert(path);
  return liftingPaths.size() != before;
}

void removeLiftingPath(const QString& path) {
  const std::lock_guard lock(playerWorkLock);
  liftingPaths.remove(path);
}

// Work bits add up: a path waiting with 1 and handed in with 2 waits with 3. Paths without any
// bits are skipped, and a repeated path keeps its first place.
int PlayerWorkList::reorder(const std::vector<Entry>& order, std::vector<Entry>* dropped) {
  const std::lock_guard hold(lock_);
  std::deque<Entry> next;
  QHash<QString, uint32_t> work;
  work.reserve(static_cast<qsizetype>(order.size()));
  for (const Entry& entry : order) {
    const auto before = workOf_.constFind(entry.path);
    const uint32_t bits = entry.work | (before == workOf_.cend() ? 0u : *before);
    if (bits == 0 || work.contains(entry.path)) continue;
    next.push_back({entry.path, bits});
    work.insert(entry.path, bits);
  }
  if (dropped)
    for (const Entry& entry : waiting_)
      if (!work.contains(entry.path)) dropped->push_back(entry);
  waiting_ = std::move(next);
  workOf_ = std::move(work);
  const int more = waiting_.empty() ? 0 : workers_ - running_;
  // The new workers count as running from here, so the caller must start them all. With three
  // allowed and one running this gives 2, and a second call gives 0.
  running_ += more;
  return more;
}

std::optional<PlayerWorkList::Entry> PlayerWorkList::take() {
  const std::lock_guard hold(lock_);
  if (waiting_.empty()) {
    // Counted out under the same lock as the empty test, so a later reorder() knows to start a
    // replacement.
    --running_;
    return std::nullopt;
  }
  Entry entry = std::move(waiting_.front());
  waiting_.pop_front();
  workOf_.remove(entry.path);
  return entry;
}

bool PlayerWorkList::waits(const QString& path) const {
  const std::lock_guard hold(lock_);
  return workOf_.contains(path);
}

// running_ stays as it is; workers count themselves out at their next take().
std::vector<PlayerWorkList::Entry> PlayerWorkList::cancel() {
  const std::lock_guard hold(lock_);
  std::vector<Entry> left(waiting_.begin(), waiting_.end());
  waiting_.clear();
  workOf_.clear();
  return left;
}
