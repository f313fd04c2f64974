#pragma once
// The speaker layouts that channel beds are named by ("5.1", "7.1.4", "22.2" ...):
// ordered rows whose index is the channel index in every file written or read,
// with unit positions (x -1 left .. 1 right, y 0 ear level, 1 upper, -1 bottom
// and LFE, z 1 front .. -1 rear). Pure functions over constant tables; any thread.
#include "core/package_types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TLVLayoutSpeaker {
  std::string_view label;
  float x = 0, y = 0, z = 0;
};

// The keys offered to users, in the order they are offered. "1.0" has a table
// but is left out: a mono bed is never a target.
inline constexpr std::array<std::string_view, 12> speakerLayoutKeys{
    "2.0", "5.1", "5.1.2", "5.1.4", "7.1", "7.1.2", "7.1.4", "9.1.6",
    "auro9.1", "auro10.1", "auro11.1", "22.2"};

// Every key that has a table, in the order keys are looked up.
inline constexpr std::array<std::string_view, 13> speakerLayoutTableKeys{
    "1.0", "2.0", "5.1", "5.1.2", "5.1.4", "7.1", "7.1.2", "7.1.4", "9.1.6",
    "auro9.1", "auro10.1", "auro11.1", "22.2"};

// The rows of the layout; keys are compared case-sensitively as whole texts and
// any other key (the empty one too) gives the stereo table.
std::span<const TLVLayoutSpeaker> speakerLayout(std::string_view key);

// The same rows as speakers of a rig: named by their labels, on channels 1 … n
// in row order, at the rows' positions.
std::vector<TALVENRigSpeaker> layoutRigSpeakers(std::string_view key);

// The text shown for a key: long names for the Auro-3D and NHK layouts, every
// other text unchanged.
std::string layoutDisplayName(std::string_view key);

// Whether the key has a table of its own (speakerLayout answers stereo for
// every other text, so a caller that must tell an unknown key asks this).
bool isSpeakerLayoutKey(std::string_view key);

// The ADM common-definition audioPackFormat id of the layout ("AP_00010003"
// for 5.1, lower-case hex as in "AP_0001000f"); none for layouts without one
// ("7.1.2", "9.1.6", the Auro-3D layouts, "22.2") and unknown keys.
std::optional<std::string> admPackFormatID(std::string_view key);

// The offered keys whose table has exactly `channels` rows, in the offered order.
std::vector<std::string> layoutsWithChannelCount(int64_t channels);

// The default layout of a channel count ("1.0", "2.0", "5.1", "5.1.2" for 8,
// "5.1.4", "7.1.4", "9.1.6", "22.2"); the empty text for any other count.
std::string layoutForChannelCount(int64_t channels);
