/*
 * Turns a preset into what the top view draws and writes single edits back into a preset. For the
 * dots, a test mode picks the item set, placeDistItems gives the positions and a
 * DistCanvasGeometry projects them; the zone circles go through the same geometry, so both line
 * up. The setters change just the preset passed in, so a caller edits a copy and stores it itself.
 */
#include "lift/dist_editor_rules.h"

#include <algorithm>

std::vector<TLVDistItem> distTestItems(std::string_view mode) {
  const TLVDistItem left{"L", "left", ""}, right{"R", "right", ""};
  const TLVDistItem mid{"M", "mid", ""}, sideL{"SL", "side_l", ""}, sideR{"SR", "side_r", ""};
  if (mode == "lr") return {left, right};
  if (mode == "lrms") return {left, right, mid, sideL, sideR};
  if (mode == "msbass") return {mid, sideL, sideR, {"B", "bass", "low"}};
  if (mode == "generic") {
    std::vector<TLVDistItem> items;
    for (int i = 1; i <= 8; ++i) items.push_back({std::to_string(i), "", ""});
    return items;
  }
  return {mid, sideL, sideR};
}

DistCanvasGeometry distCanvasGeometry(double width, double height) {
  // Taking the smaller side keeps the ring round and inside the canvas: 800 × 500 gives the centre
  // (400, 250) and the radius 210.
  return {width / 2, height / 2, 0.42 * std::min(width, height)};
}

std::vector<DistZoneCircle> distZoneCircles(const TLVDistributionPreset& preset, const DistCanvasGeometry& geometry) {
  std::vector<DistZoneCircle> circles;
  for (const auto& [name, zone] : preset.zones) {
    // The negated comparison skips a NaN radius as well as zero and negative ones.
    if (!(zone.radius > 0.001f)) continue;
    circles.push_back({name, geometry.toScreen(zone.centerAt(0), zone.centerAt(2)),
                       geometry.radius * static_cast<double>(zone.radius)});
  }
  return circles;
}

std::vector<DistItemDot> distItemDots(const TLVDistributionPreset& preset, std::string_view mode,
                                      const DistCanvasGeometry& geometry) {
  const std::vector<TLVDistItem> items = distTestItems(mode);
  const std::map<std::string, TLVDistPosition> placed = placeDistItems(items, preset);
  std::vector<DistItemDot> dots;
  for (const TLVDistItem& item : items) {
    const auto found = placed.find(item.id);
    if (found == placed.end()) continue;
    const auto [x, y, z] = found->second;
    // The item's height y, which a top view cannot show, becomes size and colour. At y = 0.25, h
    // is 0.75 / 1.5 = 0.5, so the dot has radius 8 and hue 0.33.
    const float h = std::clamp((y + 0.5f) / 1.5f, 0.0f, 1.0f);
    dots.push_back({item.id, geometry.toScreen(x, z), h, 5 + 6 * static_cast<double>(h), 0.66f - 0.66f * h});
  }
  return dots;
}

bool setDistZoneField(TLVDistributionPreset& preset, const std::string& zone, DistZoneField field, float value) {
  const auto found = preset.zones.find(zone);
  if (found == preset.zones.end()) return false;
  TLVDistZone& z = found->second;
  switch (field) {
    case DistZoneField::x:
    case DistZoneField::y:
    case DistZoneField::z:
      if (z.center.size() < 3) z.center.resize(3, 0.0f);
      // The enum value doubles as the index into the centre, so x, y and z must stay the first
      // three enumerators, in this order.
      z.center[static_cast<size_t>(field)] = value;
      break;
    case DistZoneField::radius: z.radius = value; break;
    case DistZoneField::span: z.span = value; break;
  }
  return true;
}

bool setDistZoneFan(TLVDistributionPreset& preset, const std::string& zone, const std::string& fan) {
  const auto found = preset.zones.find(zone);
  if (found == preset.zones.end()) return false;
  found->second.fan = fan;
  return true;
}

TLVDistZone newDistZone() { return {{0, 0, 0.4f}, 0.6f, 120, "radial"}; }
