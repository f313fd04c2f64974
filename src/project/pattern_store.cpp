#include "project/pattern_store.h"

#include "project/pattern_figures.h"

#include <algorithm>
#include <cmath>

PatternState TALVENPatternStore::state(std::string_view key) const {
  const auto at = states_.find(key);
  return at != states_.end() ? at->second : PatternState{};
}

void TALVENPatternStore::erase(std::string_view key) {
  const auto at = states_.find(key);
  if (at != states_.end()) states_.erase(at);
}

// Looked up by view first, so a stored key builds no string.
PatternState& TALVENPatternStore::stored(std::string_view key) {
  auto at = states_.find(key);
  if (at == states_.end()) at = states_.emplace(std::string(key), PatternState{}).first;
  return at->second;
}

// A track's state is made fresh on its first advance and kept from then on,
// whatever pattern the track runs later.
TALVENPosition advanceStatefulPattern(TALVENPatternStore& store, std::string_view trackId, std::string_view patternId,
                                      const PatternParams& params, int64_t beatIndex, float credit) {
  PatternState& s = store.stored(trackId);
  float acc = std::min(s.acc + (std::isfinite(credit) ? credit : 0.0f), statefulPatternCreditCap);
  TALVENPosition out = s.lastPos;
  while (acc >= statefulPatternStep) {
    out = stepStatefulPattern(patternId, s, beatIndex, statefulPatternStep, params.radius);
    acc -= statefulPatternStep;
  }
  s.acc = acc;
  s.lastPos = out;
  return transformPatternPoint(out, params);
}
