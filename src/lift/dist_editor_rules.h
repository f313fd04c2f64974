#pragma once
// The distribution editor's arithmetic: the test item sets, where the canvas
// draws the room, the zones and the placed items (a top view, front up), and
// the edits of the selected zone. Screen coordinates are points from the
// canvas's top-left corner; preset space is the preset's own (1 = the ring).
// Plain functions; any thread.
#include "lift/dist_placement.h"
#include "lift/distribution_preset.h"

#include <string>
#include <string_view>
#include <vector>

// The items drawn for a test mode: "lr", "lrms", "msbass", "generic", and the
// mid/side set for any other text ("ms" included).
std::vector<TLVDistItem> distTestItems(std::string_view mode);

struct DistScreenPoint {
  double x = 0, y = 0;
  friend bool operator==(const DistScreenPoint&, const DistScreenPoint&) = default;
};

// The room on a canvas of width × height points: its centre and the radius R
// of the ring (0.42 of the smaller side). Preset x grows to the right, preset
// z upwards on the screen.
struct DistCanvasGeometry {
  double cx = 0, cy = 0, radius = 0;
  DistScreenPoint toScreen(double x, double z) const { return {cx + radius * x, cy - radius * z}; }
};
DistCanvasGeometry distCanvasGeometry(double width, double height);

// A zone's dashed circle: every zone of radius above 0.001, in name order.
struct DistZoneCircle {
  std::string name;
  DistScreenPoint centre;
  double radius = 0;  // points
};
std::vector<DistZoneCircle> distZoneCircles(const TLVDistributionPreset& preset, const DistCanvasGeometry& geometry);

// A placed test item's dot, in the set's order (the later drawn on top).
struct DistItemDot {
  std::string id;
  DistScreenPoint centre;
  float height = 0;  // h: (y + 0.5) / 1.5 limited to 0 … 1
  double radius = 0;  // 5 + 6h points
  float hue = 0;      // 0.66 − 0.66h (blue low, green at h 0.5, red high)
};
std::vector<DistItemDot> distItemDots(const TLVDistributionPreset& preset, std::string_view mode,
                                      const DistCanvasGeometry& geometry);

// The fields of a zone the editor's sliders and fan picker write.
enum class DistZoneField { x, y, z, radius, span };

// Writes one field of the named zone; nothing (false) when the preset has no
// zone of that name. A centre shorter than three values is filled with zeros first.
bool setDistZoneField(TLVDistributionPreset& preset, const std::string& zone, DistZoneField field, float value);
bool setDistZoneFan(TLVDistributionPreset& preset, const std::string& zone, const std::string& fan);
// The zone the add button makes: centre (0, 0, 0.4), radius 0.6, span 120, radial.
TLVDistZone newDistZone();
