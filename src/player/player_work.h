#pragma once
// The player's background work that outlives a tab: the serial queue that
// prepares upcoming items ahead of time, the serial queue of stereo-to-3D
// lifts, and the two sets of paths in progress on them. One lock guards both
// sets and is held only around a set operation, never while a job runs.
// The queues are made on first use and live until the process ends. Any thread.
#include "platform/dispatch.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// "talven.player.warm": builds the cache entries of upcoming items, one at a time.
SerialQueue& playerWarmQueue();
// "talven.player.lift": lifts stereo files to 3D, one at a time.
SerialQueue& playerLiftQueue();

inline std::mutex playerWorkLock;
inline QSet<QString> warmingPaths;  // warm-ups queued and not failed; guarded by playerWorkLock
inline QSet<QString> liftingPaths;  // lifts running; guarded by playerWorkLock

// Each takes playerWorkLock for the one operation. Inserting tells whether the
// path was new in the set.
bool insertWarmingPath(const QString& path);
void removeWarmingPath(const QString& path);
void clearWarmingPaths();
bool isWarmingPath(const QString& path);
bool insertLiftingPath(const QString& path);
void removeLiftingPath(const QString& path);

// Queue items waiting for background work, in the order they are needed, each
// with what it waits for (bits the caller defines). The main thread hands in
// the queue's order (the current item's neighbours first) as often as it
// likes; workers take from the front, as many at once as the list allows; a
// cancel empties it. Any thread; one lock, held only for a list operation.
class PlayerWorkList {
 public:
  struct Entry {
    QString path;
    uint32_t work = 0;
  };

  explicit PlayerWorkList(int workers) : workers_(workers) {}

  // The waiting entries from now on: the paths of order that wait, in its
  // order, each for its new work and what it waited for before. Paths that
  // waited and are not in order any more go into *dropped. Gives how many
  // more workers to start (each then takes until take() says nothing is left).
  int reorder(const std::vector<Entry>& order, std::vector<Entry>* dropped);
  // The next entry for a worker; none: the worker ends (and is counted out).
  std::optional<Entry> take();
  // Whether the path waits (for anything).
  bool waits(const QString& path) const;
  // Empties the list; what was still waiting.
  std::vector<Entry> cancel();

 private:
  mutable std::mutex lock_;
  std::deque<Entry> waiting_;
  QHash<QString, uint32_t> workOf_;  // the waiting entries' work by path
  const int workers_;
  int running_ = 0;
};
