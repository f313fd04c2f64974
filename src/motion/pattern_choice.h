#pragma once
// What the pattern choosers share: the values of a track's pattern they show
// and send, the catalogue walks behind their chips and cells, and the pick
// rule. Pure functions over the fixed catalogue; any thread.
#include "project/pattern_params.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A track's pattern: the id ("" for none), its parameters and its length in beats per cycle.
struct PatternChoice {
  std::string id;
  PatternParams params;
  double beats = 4;
  friend bool operator==(const PatternChoice&, const PatternChoice&) = default;
};

// Receives the complete new values (id, parameters, beats) after every change a chooser makes.
using PatternChange = std::function<void(const std::string& id, const PatternParams& params, double beats)>;

// Hands the values to the callback, if there is one.
void sendPatternChange(const PatternChange& onChange, const PatternChoice& choice);

// The first group, in catalogue order, that lists the id (exact text); none for
// an id no group lists, and so for "".
std::optional<std::string_view> groupOfPattern(std::string_view id);
// The ids of the first group called group; empty when none is.
std::span<const std::string_view> patternsOfGroup(std::string_view group);
// The catalogue's first group, "Basics" when the catalogue is empty.
std::string_view firstPatternGroup();
// Choosing the current pattern again clears it; any other id is taken. The
// parameters and the beats always stay as they are.
PatternChoice pickPattern(const PatternChoice& current, std::string_view id);
