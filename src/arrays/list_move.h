#pragma once
// The rule of a list's drag: the entries at the source offsets go, in their
// order, before the entry that stood at the destination offset (offsets count
// positions before the move; one past the end appends). Any thread.
#include <QList>

#include <algorithm>
#include <vector>

// The old offsets in their new order.
inline std::vector<int> movedOrder(int count, const QList<int>& sources, int destination) {
  std::vector<int> moved, kept;
  int before = 0;  // moved entries that stood before the destination
  for (int i = 0; i < count; ++i) {
    if (sources.contains(i)) {
      moved.push_back(i);
      if (i < destination) ++before;
    } else {
      kept.push_back(i);
    }
  }
  const auto at = std::clamp(destination - before, 0, int(kept.size()));
  kept.insert(kept.begin() + at, moved.begin(), moved.end());
  return kept;
}
