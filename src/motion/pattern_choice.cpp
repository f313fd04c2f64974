/*
 * Walks the catalogue in order and stops at the first match, then builds and forwards the complete
 * values a chooser sends after a pick.
 */
#include "motion/pattern_choice.h"

#include "project/pattern_catalogue.h"

#include <algorithm>

std::optional<std::string_view> groupOfPattern(std::string_view id) {
  for (const TALVENPatternCategory& group : patternCatalogue())
    if (std::find(group.ids.begin(), group.ids.end(), id) != group.ids.end()) return group.name;
  return std::nullopt;
}

std::span<const std::string_view> patternsOfGroup(std::string_view group) {
  for (const TALVENPatternCategory& g : patternCatalogue())
    if (g.name == group) return g.ids;
  return {};
}

std::string_view firstPatternGroup() {
  const auto catalogue = patternCatalogue();
  return catalogue.empty() ? std::string_view("Basics") : catalogue.front().name;
}

PatternChoice pickPattern(const PatternChoice& current, std::string_view id) {
  PatternChoice picked = current;
  // With "a" current, picking "a" yields "", while picking "b" yields "b"; only the id of the copy
  // is replaced.
  picked.id = id == current.id ? std::string() : std::string(id);
  return picked;
}

void sendPatternChange(const PatternChange& onChange, const PatternChoice& choice) {
  if (onChange) onChange(choice.id, choice.params, choice.beats);
}
