#pragma once
// Small lookups the engine's files share: a table entry or its default, the
// highest channel of the active rig, and the last component of a path.
#include "core/rig_state.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

// The entry of a per-track table, or the value a reader takes when there is none.
template <typename Map, typename Value>
Value valueOr(const Map& map, const std::string& key, Value fallback) {
  const auto entry = map.find(key);
  return entry == map.end() ? fallback : entry->second;
}

// The highest channel of TALVEN_RIG_SPEAKERS; 0 without speakers. Main thread.
inline int64_t largestSpeakerChannel() {
  int64_t largest = 0;
  for (const TALVENRigSpeaker& s : TALVEN_RIG_SPEAKERS) largest = std::max(largest, s.channel);
  return largest;
}

// The last component of a path, a trailing slash ignored ("a/b/" gives "b").
inline std::string lastPathComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return std::filesystem::path(path).filename().string();
}
