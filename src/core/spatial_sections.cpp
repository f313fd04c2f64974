#include "core/spatial_sections.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Room = TALVENReverbRoom;

constexpr std::array<std::pair<std::string_view, Room>, 9> kPresets{{
    {"none", Room::smallRoom},
    {"smallRoom", Room::smallRoom},
    {"mediumRoom", Room::mediumRoom},
    {"largeRoom", Room::largeRoom},
    {"mediumHall", Room::mediumHall},
    {"largeHall", Room::largeHall},
    {"cathedral", Room::cathedral},
    {"plate", Room::plate},
    {"chamber", Room::mediumChamber},
}};

constexpr std::array<std::string_view, 9> kPresetNames = [] {
  std::array<std::string_view, 9> names{};
  for (size_t i = 0; i < kPresets.size(); ++i) names[i] = kPresets[i].first;
  return names;
}();

// Preset names are ASCII; letter case is folded byte by byte.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::span<const std::string_view> talvenReverbPresetNames() { return kPresetNames; }

TALVENReverbRoom talvenReverbRoomForPreset(std::string_view name) {
  for (const auto& [preset, room] : kPresets)
    if (equalsIgnoringCase(preset, name)) return room;
  return Room::mediumRoom;
}
