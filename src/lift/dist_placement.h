#pragma once
// Where the items of a distribution preset go: each item's tag leads through a
// fixed table to a zone, the items of one zone are fanned out inside it, bass
// items may be pinned to the centre zone, and items without a zone of the
// preset land on a ring. Pure, 32-bit float arithmetic; any thread.
#include "lift/distribution_preset.h"

#include <array>
#include <map>
#include <set>
#include <span>
#include <string>

using TLVDistPosition = std::array<float, 3>;  // x, y, z

// Item tag to zone name, matched exactly (letter case counts).
const std::map<std::string, std::string, std::less<>>& distTagZones();
// The tags and bands that make an item a bass item: "low", "sub", "bass".
const std::set<std::string, std::less<>>& distBassTags();

// Item index of count inside the zone: t = index / (count − 1), 0.5 when alone.
// "linear" spreads the items along x over ±radius, "stack" stacks them upwards
// by up to radius, every other fan puts them on an arc of span degrees around
// the centre, symmetric about straight ahead (+z), the first item on the left.
TLVDistPosition zoneSlotPosition(const TLVDistZone& zone, size_t index, size_t count);

// One position per item id. With the bass lock, bass items go to the centre of
// "center-core" ((0, 0, 0.2) when the preset has none); the others go to the
// zone their tag names, or else onto a ring of radius 0.8 at height 0.25 that
// turns by the golden angle from one leftover item to the next. For equal ids
// the position computed last stays (bass items, then zones, then the ring).
std::map<std::string, TLVDistPosition> placeDistItems(std::span<const TLVDistItem> items,
                                                      const TLVDistributionPreset& preset);
