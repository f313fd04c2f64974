#pragma once
// The generator states of the stateful motion patterns, one per object, keyed
// by track id, and the per-tick advance that the motion driver runs. The store
// the user's project edits is one instance owned on the main thread; a detached
// project owns one of its own. Not locked: one thread uses a store at a time.
#include "project/pattern_params.h"
#include "project/stateful_pattern.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

class TALVENPatternStore {
 public:
  using States = std::map<std::string, PatternState, std::less<>>;

  // The stored state of the key, or a fresh one, which this call does not store.
  PatternState state(std::string_view key) const;
  // Forgets the key's state, so its next advance starts fresh.
  void erase(std::string_view key);
  // Forgets every state (the motion reset).
  void clear() noexcept { states_.clear(); }
  const States& states() const noexcept { return states_; }

 private:
  // The advance reads and rewrites a track's state in place: one lookup a tick.
  friend TALVENPosition advanceStatefulPattern(TALVENPatternStore&, std::string_view, std::string_view,
                                               const PatternParams&, int64_t, float);
  PatternState& stored(std::string_view key);

  States states_;
};

// The generators step 1/120 s at a time; the unspent credit is capped at half a
// second, so one call runs at most 60 steps and a long pause never makes a
// generator jump ahead.
inline constexpr float statefulPatternStep = 0.008333334f;
inline constexpr float statefulPatternCreditCap = 0.5f;

// Advances the track's state by the credit (seconds; 0 runs no step) in whole
// steps of the pattern, stores it, and places the last output offset with the
// stretch, tilts and offsets of params. No ping-pong and no height: the
// generators place y themselves. A credit that is not a finite number counts as
// 0. Allocates only when the track has no stored state yet.
TALVENPosition advanceStatefulPattern(TALVENPatternStore& store, std::string_view trackId, std::string_view patternId,
                                      const PatternParams& params, int64_t beatIndex, float credit);
