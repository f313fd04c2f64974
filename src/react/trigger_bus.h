#pragma once
// The trigger bus: the current value (0 … 1) of every trigger key some input
// has set — reactor pads, the reaction editor's test pads, rehearsal. Writers
// hold the lock for one change each; the per-tick reader only tries the lock
// and, when a writer holds it, works with the last snapshot it took, so a tick
// never waits. One shared instance for the life of the process.
//
// Threads: writes may come from any thread (they take the lock); snapshot and
// the reactive runtime's readers run on the main thread only.
#include "project/motion_react.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

struct TALVENTriggerBusProbe;

class TALVENTriggerBus {
 public:
  static TALVENTriggerBus& shared();

  // The key's value, clamped to 0 … 1 (a value that is no number counts 0).
  void set(std::string_view key, float value);
  // Removes the key's value, when it has one.
  void remove(std::string_view key);
  // Removes every value; the last snapshot stays.
  void removeAll();

  // The values as the last successful try of the lock copied them: a fresh
  // copy when the lock was free, the previous one when a writer held it.
  // The reference stays valid until the next call. Main thread.
  const TALVENReactSnapshot& snapshot();

 private:
  friend struct TALVENTriggerBusProbe;  // tests hold the lock from a second thread

  std::mutex lock_;
  TALVENReactSnapshot values_;  // guarded by lock_
  uint64_t version_ = 0;        // guarded by lock_; counts the changes
  TALVENReactSnapshot lastGood_;  // main thread
  uint64_t lastGoodVersion_ = 0;  // main thread
};

// The bus snapshot with "session.time" and "session.beat" at 1 (whatever the
// bus holds for them) and, while playing, "session.play" at 1. Main thread.
TALVENReactSnapshot reactValuesSnapshot(bool playing);
// The same written over `into`, which keeps its nodes for the keys that stay:
// a tick whose bus did not change allocates nothing. Main thread.
void reactValuesSnapshot(bool playing, TALVENReactSnapshot& into);
