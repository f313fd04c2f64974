#include "project/pattern_store.h"

#include "project/pattern_figures.h"

#include <algorithm>
#include <cmath>

PatternState TALVENPatternStore::state(std::string_view key) const {
  const auto at = states_.find(key);
  return at != states_.end() ? at->second : PatternState{};
}

void TALVENPatternStore::setState(std::string_view key, const PatternState& state) {
  // Looked up by view first, so rewriting a stored key builds no string.
  if (const auto at = states_.find(key); at != states_.end())
    at->second = state;
  else
    states_.emplace(std::string(key), state);
}

TALVENPosition advanceStatefulPattern(TALVENPatternStore& store, std::string_view trackId, std::string_view patternId,
                                      const PatternParams& params, int64_t beatIndex, float credit) {
  PatternState s = store.state(trackId);
  float acc = std::min(s.acc + (std::isfinite(credit) ? credit : 0.0f), statefulPatternCreditCap);
  TALVENPosition out = s.lastPos;
  while (acc >= statefulPatternStep) {
    out = stepStatefulPattern(patternId, s, beatIndex, statefulPatternStep, params.radius);
    acc -= statefulPatternStep;
  }
  s.acc = acc;
  s.lastPos = out;
  store.setState(trackId, s);
  return transformPatternPoint(out, params);
}
