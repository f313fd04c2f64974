#pragma once
// The vocabulary of motion patterns: the catalogue the pattern grid shows, and
// the alias ids that stand for a base figure with fixed shape parameters.
// Fixed data and pure functions; callable from any thread.
#include "project/pattern_params.h"

#include <array>
#include <span>
#include <string_view>

struct TALVENPatternCategory {
  std::string_view name;  // shown as it stands
  std::array<std::string_view, 12> ids;
};

// The 13 categories of 12 ids each, in the order the pattern grid shows them.
std::span<const TALVENPatternCategory> patternCatalogue() noexcept;

// A pattern id with the parameters its figure runs with.
struct TALVENResolvedPattern {
  std::string_view id;  // the base id of an alias; otherwise the id passed in
  PatternParams params;
};

// Looks the id up in the alias table. An alias gives its base id and a copy of
// params whose `a` is the alias's, and whose `b` is the alias's unless that is
// 0 (then the track's own `b` stays). Any other id comes back unchanged, viewing
// the caller's text. Stateless figures are resolved before they are evaluated.
TALVENResolvedPattern resolvePattern(std::string_view id, const PatternParams& params) noexcept;
