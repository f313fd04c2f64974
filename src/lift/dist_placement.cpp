/*
 * Computes positions in stages: bass items are pinned while the rest are sorted by zone, then each
 * zone's group is fanned out, then the leftovers go on the ring. Sorting has to finish first,
 * because a slot depends on how many items share the zone.
 */
#include "lift/dist_placement.h"

#include <cmath>
#include <vector>

namespace {

// π one float step below the float nearest to it, and the golden angle as a
// float: stored placements depend on these exact values.
constexpr float arcPi = 3.1415925f;
constexpr float goldenAngle = 2.3999629f;
constexpr float ringRadius = 0.8f;
constexpr float ringHeight = 0.25f;
constexpr TLVDistPosition bassWithoutCore{0, 0, 0.2f};

}  // namespace

// Built on the first call and shared afterwards, so the returned reference stays valid for the
// rest of the program.
const std::map<std::string, std::string, std::less<>>& distTagZones() {
  static const std::map<std::string, std::string, std::less<>> table{
      {"left", "front-wide"}, {"right", "front-wide"}, {"mid", "center-core"},
      {"side_l", "sides"},    {"side_r", "sides"},     {"side", "sides"},
      {"low", "center-core"}, {"high", "dome-high"},   {"center", "center-core"}};
  return table;
}

const std::set<std::string, std::less<>>& distBassTags() {
  static const std::set<std::string, std::less<>> words{"low", "sub", "bass"};
  return words;
}

TLVDistPosition zoneSlotPosition(const TLVDistZone& zone, size_t index, size_t count) {
  // Three items get t = 0, 0.5 and 1. The test for more than one also avoids dividing by zero for
  // a lone item.
  const float t = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.5f;
  const float c0 = zone.centerAt(0), c1 = zone.centerAt(1), c2 = zone.centerAt(2);
  if (zone.fan == "linear") return {c0 + (t - 0.5f) * zone.radius * 2, c1, c2};
  if (zone.fan == "stack") return {c0, c1 + t * zone.radius, c2};
  // With a span of 120, three items sit at −60, 0 and 60 degrees; the angle is measured from +z,
  // hence sine for x and cosine for z.
  const float a = (t - 0.5f) * zone.span * arcPi / 180;
  return {c0 + std::sin(a) * zone.radius, c1, c2 + std::cos(a) * zone.radius};
}

std::map<std::string, TLVDistPosition> placeDistItems(std::span<const TLVDistItem> items,
                                                      const TLVDistributionPreset& preset) {
  std::map<std::string, TLVDistPosition> placed;
  const auto core = preset.zones.find("center-core");
  const TLVDistPosition bassPosition =
      core == preset.zones.end()
          ? bassWithoutCore
          : TLVDistPosition{core->second.centerAt(0), core->second.centerAt(1), core->second.centerAt(2)};
  const std::set<std::string, std::less<>>& bassWords = distBassTags();

  // The groups point into the caller's items, which must stay in place during the call.
  std::map<std::string, std::vector<const TLVDistItem*>> groups;
  std::vector<const TLVDistItem*> leftovers;
  for (const TLVDistItem& item : items) {
    if (preset.bassLock && (bassWords.contains(item.band) || bassWords.contains(item.tag))) {
      placed[item.id] = bassPosition;
      continue;
    }
    // Only the tag is looked up, not the band. With the lock off, an item tagged "bass" has no
    // entry here and ends on the ring even if its band is "low".
    const auto zone = distTagZones().find(item.tag);
    if (zone != distTagZones().end() && preset.zones.contains(zone->second))
      groups[zone->second].push_back(&item);
    else
      leftovers.push_back(&item);
  }
  for (const auto& [zoneName, group] : groups) {
    // at cannot throw here, since a group is made only for a zone the preset contains.
    const TLVDistZone& zone = preset.zones.at(zoneName);
    for (size_t j = 0; j < group.size(); ++j) placed[group[j]->id] = zoneSlotPosition(zone, j, group.size());
  }
  for (size_t k = 0; k < leftovers.size(); ++k) {
    // The first leftover has angle 0 and lands at (0.8, 0.25, 0), directly to the right.
    const float angle = static_cast<float>(k) * goldenAngle;
    placed[leftovers[k]->id] = {ringRadius * std::cos(angle), ringHeight, ringRadius * std::sin(angle)};
  }
  return placed;
}
