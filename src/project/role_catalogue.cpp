/*
 * Two lookup tables held in code: roles in a map by id, and named zones scanned in order. A role
 * carries its zone only as text, so a position takes two steps: byID("stem.bass") gives the zone
 * "center", and placementZonePosition turns that into all zeros. The text must match a zone row
 * exactly, because a misspelt one raises no error and lands at the room centre.
 */
#include "project/role_catalogue.h"

#include <array>
#include <utility>

const std::map<std::string, TALVENRole, std::less<>>& TALVENRole::catalogue() {
  static const std::map<std::string, TALVENRole, std::less<>> roles = [] {
    // The count must match the rows: a larger one leaves blank roles at the end, which would enter
    // the map under an empty id.
    const std::array<TALVENRole, 9> rows{{
        {"stem.drums", "Drums", "Drums", "drums", "grounded", 0, {"flying-high", 100}},
        {"stem.bass", "Bass", "Bass", "bass", "center", 0, {"flying-high", 100}},
        {"stem.vocals", "Vocals", "Vocals", "vocal", "front-center", 0, {"air-copy", 7000}},
        {"stem.other", "Other", "Other", "atmo", "wide", 0, {"none", 0}},
        {"stem.sub", "Sub", "Sub", "bass", "center", -2, {"none", 0}},
        {"stem.vocals.air", "Vocal Air", "Air", "vocal", "dome", -6, {"none", 0}},
        {"lrms.mid", "Mid", "Bed", "atmo", "front-center", -9, {"none", 0}},
        {"lrms.side.l", "Side L", "Bed", "atmo", "wide-l", -9, {"none", 0}},
        {"lrms.side.r", "Side R", "Bed", "atmo", "wide-r", -9, {"none", 0}},
    }};
    std::map<std::string, TALVENRole, std::less<>> byId;
    for (const TALVENRole& role : rows) byId.emplace(role.id, role);
    return byId;
  }();
  return roles;
}

// The transparent comparator lets find take the view without building a string. The caller gets a
// copy, apart from the shared map.
std::optional<TALVENRole> TALVENRole::byID(std::string_view id) {
  const auto& roles = catalogue();
  const auto it = roles.find(id);
  if (it == roles.end()) return std::nullopt;
  return it->second;
}

TALVENZonePosition placementZonePosition(std::string_view zone) {
  static constexpr std::array<std::pair<std::string_view, TALVENZonePosition>, 14> zones{{
      {"front-left", {-0.7f, 0, 1.0f, 0}},
      {"front-center", {0, 0, 1.0f, 0}},
      {"front-right", {0.7f, 0, 1.0f, 0}},
      {"center", {0, 0, 0, 0}},
      {"grounded", {0, -0.5f, 0.3f, 0}},
      {"sub", {0, -0.8f, 0, 0}},
      {"wide", {0, 0, 0.2f, 0.9f}},
      {"wide-l", {-1.0f, 0, 0.3f, 0}},
      {"wide-r", {1.0f, 0, 0.3f, 0}},
      {"dome", {0, 0.8f, 0.3f, 0.4f}},
      {"height-l", {-0.7f, 0.9f, 0.3f, 0}},
      {"height-r", {0.7f, 0.9f, 0.3f, 0}},
      {"back-center", {0, 0, -1.0f, 0}},
      {"back-wide", {0, 0.2f, -0.8f, 0.8f}},
  }};
  for (const auto& [name, position] : zones)
    if (name == zone) return position;
  return {};
}
