#pragma once
// Overrides that running step sequences place on other objects: a gain, a
// spread or a position per object id. A "gain", "spread" or "move" step that
// addresses another object writes here on every tick of its group; the
// per-tick gain and spread application and the rehearsal tick read it. An
// entry stays until a sequence that claimed the id gives its claims back, or
// everything is cleared. One shared instance. Main thread only.
#include "core/keyframe.h"

#include <map>
#include <string>
#include <vector>

class TALVENActionRemote {
 public:
  static TALVENActionRemote& shared();

  std::map<std::string, float, std::less<>> gains;              // linear, 0 … 4
  std::map<std::string, float, std::less<>> spreads;            // 0 … 1
  std::map<std::string, TALVENPosition, std::less<>> positions;  // metres

  // Removes each id from all three tables; absent ids and repeats are harmless.
  void release(const std::vector<std::string>& ids);
  // Empties all three tables, with a log line when any held an entry.
  void clearAll();
};
