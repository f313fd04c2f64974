#pragma once
// Delivery loudness targets: where a finished mix goes (immersive streaming, a
// music service, a video platform, broadcast) with the integrated loudness and
// true-peak ceiling it should meet there; and the gain offset of a neutral scene
// that an exporter uses to write a version at a target. Plain values, any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/neutral_scene.h"

struct TALVENLoudnessTarget {
  std::string id;    // key of lookups and selections
  std::string name;  // display name
  float lufsTarget = 0;
  float truePeakDB = 0;  // ceiling, dBTP
  std::string note;      // short category

  friend bool operator==(const TALVENLoudnessTarget&, const TALVENLoudnessTarget&) = default;

  // The four targets in display and lookup order.
  static const std::vector<TALVENLoudnessTarget>& all();
  // The first target whose id equals the text exactly (case-sensitive).
  static std::optional<TALVENLoudnessTarget> byID(std::string_view id);
};

template <>
struct std::hash<TALVENLoudnessTarget> {
  size_t operator()(const TALVENLoudnessTarget& t) const noexcept;
};

// The label a picker shows for a target: its name, " · ", its loudness cut
// toward zero to a whole number, and " LUFS" ("Apple Music · -16 LUFS").
std::string loudnessTargetLabel(const TALVENLoudnessTarget& target);

// A copy of the scene whose elements each carry gainDB more; meta and order unchanged.
TALVENNeutralScene addingGain(const TALVENNeutralScene& scene, float gainDB);
