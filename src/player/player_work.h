#pragma once
// The player's background work that outlives a tab: the serial queue that
// prepares upcoming items ahead of time, the serial queue of stereo-to-3D
// lifts, and the two sets of paths in progress on them. One lock guards both
// sets and is held only around a set operation, never while a job runs.
// The queues are made on first use and live until the process ends. Any thread.
#include "platform/dispatch.h"

#include <QSet>
#include <QString>
#include <mutex>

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
