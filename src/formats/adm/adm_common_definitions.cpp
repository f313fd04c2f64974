/*
 * Looks up ADM common definitions by ID in two constant tables: a channel format gives its label
 * and direction, a pack format the IDs of its channels in order. Each ID listed in a pack also has
 * a channel entry, so a caller can pass the results of the second lookup to the first. Directions
 * are not stored here but read from the speaker layouts.
 */
#include "formats/adm/adm_common_definitions.h"

#include "core/speaker_layout.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// A channel of the common definitions and the layout row whose direction it takes.
struct CommonChannel {
  std::string_view id;  // upper-case hex
  std::string_view label;
  // The row label alone would be ambiguous: "Ltf" stands for U+030 in 5.1.2 but for U+045 in
  // 7.1.4.
  std::string_view layout, row;
};

constexpr std::array<CommonChannel, 18> kChannels{{
    {"AC_00010001", "M+030", "5.1", "L"},     {"AC_00010002", "M-030", "5.1", "R"},
    {"AC_00010003", "M+000", "5.1", "C"},     {"AC_00010004", "LFE1", "5.1", "LFE"},
    {"AC_00010005", "M+110", "5.1", "Ls"},    {"AC_00010006", "M-110", "5.1", "Rs"},
    {"AC_0001000A", "M+090", "7.1", "Lss"},   {"AC_0001000B", "M-090", "7.1", "Rss"},
    {"AC_0001001C", "M+135", "7.1", "Lrs"},   {"AC_0001001D", "M-135", "7.1", "Rrs"},
    {"AC_0001000D", "U+030", "5.1.2", "Ltf"}, {"AC_0001000F", "U-030", "5.1.2", "Rtf"},
    {"AC_00010010", "U+110", "5.1.4", "Ltb"}, {"AC_00010012", "U-110", "5.1.4", "Rtb"},
    {"AC_00010022", "U+045", "7.1.4", "Ltf"}, {"AC_00010023", "U-045", "7.1.4", "Rtf"},
    {"AC_0001001E", "U+135", "7.1.4", "Ltb"}, {"AC_0001001F", "U-135", "7.1.4", "Rtb"},
}};

struct Pack {
  std::string_view id;  // upper-case hex
  // A fixed size keeps the table constexpr; the longest pack fills all twelve.
  std::array<std::string_view, 12> channels;  // unused entries empty
};

// The order inside a pack is the order handed to the caller, so it matters; the order of the packs
// does not.
constexpr std::array<Pack, 7> kPacks{{
    {"AP_00010001", {"AC_00010003"}},
    {"AP_00010002", {"AC_00010001", "AC_00010002"}},
    {"AP_00010003", {"AC_00010001", "AC_00010002", "AC_00010003", "AC_00010004", "AC_00010005", "AC_00010006"}},
    {"AP_00010004", {"AC_00010001", "AC_00010002", "AC_00010003", "AC_00010004", "AC_00010005", "AC_00010006",
                     "AC_0001000D", "AC_0001000F"}},
    {"AP_00010005", {"AC_00010001", "AC_00010002", "AC_00010003", "AC_00010004", "AC_00010005", "AC_00010006",
                     "AC_0001000D", "AC_0001000F", "AC_00010010", "AC_00010012"}},
    {"AP_0001000F", {"AC_00010001", "AC_00010002", "AC_00010003", "AC_00010004", "AC_0001000A", "AC_0001000B",
                     "AC_0001001C", "AC_0001001D"}},
    {"AP_00010017", {"AC_00010001", "AC_00010002", "AC_00010003", "AC_00010004", "AC_0001000A", "AC_0001000B",
                     "AC_0001001C", "AC_0001001D", "AC_00010022", "AC_00010023", "AC_0001001E", "AC_0001001F"}},
}};

std::string upperCased(std::string_view text) {
  std::string out(text);
  // Taken as unsigned char because toupper is undefined for negative values.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

}  // namespace

std::optional<TALVENADMCommonChannel> admCommonChannel(std::string_view channelFormatID) {
  // The tables hold upper case, so "ac_0001000a" finds AC_0001000A.
  const std::string id = upperCased(channelFormatID);
  for (const CommonChannel& channel : kChannels) {
    if (channel.id != id) continue;
    // If the layout has no such row, the search runs on and ends with none.
    for (const TLVLayoutSpeaker& row : speakerLayout(channel.layout))
      if (row.label == channel.row) return TALVENADMCommonChannel{std::string(channel.label), {0, row.x, row.y, row.z, 0}};
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> admCommonPackChannels(std::string_view packFormatID) {
  const std::string id = upperCased(packFormatID);
  for (const Pack& pack : kPacks) {
    if (pack.id != id) continue;
    std::vector<std::string> channels;
    // Skips the unused places: AP_00010002 yields two IDs, not twelve.
    for (const std::string_view channel : pack.channels)
      if (!channel.empty()) channels.emplace_back(channel);
    return channels;
  }
  return std::nullopt;
}
