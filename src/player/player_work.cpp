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
