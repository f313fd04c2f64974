#include "core/speaker_labels.h"

#include "core/speaker_layout.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace {

constexpr std::array<std::string_view, 14> kCanonicalLabels{
    "L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Lts", "Rts", "Ltf", "Rtf", "Ltb", "Rtb"};

// The other labels of the speaker layout tables (the 5.1 and Auro-3D
// surrounds, the wide, inner-front, centre-height and bottom speakers of 9.1.6,
// Auro-3D and 22.2): they stand for themselves too, so a bed of those layouts
// keeps its channels.
constexpr std::array<std::string_view, 14> kLayoutLabels{
    "Ls", "Rs", "Lw", "Rw", "Lc", "Rc", "Cs", "Cts", "Ctf", "Ctb", "LFE2", "Cbf", "Lbf", "Rbf"};

// ADM speaker names (ITU-R BS.2051 codes: layer, azimuth) and other spellings of
// the labels. Only codes that name one speaker of the layout tables are mapped.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kAliases{{
    {"M+030", "L"},   {"M-030", "R"},   {"M+000", "C"},   {"LFE1", "LFE"},
    {"M+090", "Lss"}, {"M-090", "Rss"}, {"M+135", "Lrs"}, {"M-135", "Rrs"},
    {"U+045", "Lts"}, {"U+090", "Lts"}, {"U-045", "Rts"}, {"U-090", "Rts"},
    {"M+110", "Ls"},  {"M-110", "Rs"},  {"M+180", "Cs"},  {"U+030", "Ltf"},
    {"U-030", "Rtf"}, {"U+110", "Ltb"}, {"U-110", "Rtb"}, {"U+135", "Ltb"},
    {"U-135", "Rtb"}, {"U+000", "Ctf"}, {"U+180", "Ctb"}, {"T+000", "Cts"},
    {"B+000", "Cbf"}, {"B+045", "Lbf"}, {"B-045", "Rbf"},
}};

struct Direction {
  std::string_view label;
  float x, y, z;
};

// Low-frequency effects sits front left below the listener, not straight ahead.
constexpr std::array<Direction, 20> kDirections{{
    {"L", -1, 0, 1},   {"R", 1, 0, 1},    {"C", 0, 0, 1},    {"LFE", -1, -1, 1},
    {"Lss", -1, 0, 0}, {"Rss", 1, 0, 0},  {"Lrs", -1, 0, -1}, {"Rrs", 1, 0, -1},
    {"Lts", -1, 1, 0}, {"Rts", 1, 1, 0},  {"Ltf", -1, 1, 1},  {"Rtf", 1, 1, 1},
    {"Ltb", -1, 1, -1}, {"Rtb", 1, 1, -1}, {"Ltm", -1, 1, 0}, {"Rtm", 1, 1, 0},
    {"Ltr", -1, 1, -1}, {"Rtr", 1, 1, -1}, {"Lw", -1, 0, 0.6f}, {"Rw", 1, 0, 0.6f},
}};

// Speakers a rig may have in place of a canonical label, in order of preference.
struct Alternatives {
  std::string_view label;
  std::array<std::string_view, 3> names;  // unused entries are empty
};

constexpr std::array<Alternatives, 12> kRigAlternatives{{
    {"Lts", {"Lts", "Ltm", "Ltf"}}, {"Rts", {"Rts", "Rtm", "Rtf"}},
    {"Ltf", {"Ltf", "Ltm", "Lts"}}, {"Rtf", {"Rtf", "Rtm", "Rts"}},
    {"Ltb", {"Ltb", "Ltr", "Ltm"}}, {"Rtb", {"Rtb", "Rtr", "Rtm"}},
    {"Lss", {"Lss", "Ls", ""}},     {"Rss", {"Rss", "Rs", ""}},
    {"Lrs", {"Lrs", "Lbs", "Lb"}},  {"Rrs", {"Rrs", "Rbs", "Rb"}},
    {"Ls", {"Ls", "Lss", ""}},      {"Rs", {"Rs", "Rss", ""}},
}};

// Only blanks and tabs are trimmed; line breaks stay part of the text.
std::string_view trimBlanks(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view dropThroughFirst(std::string_view text, std::string_view marker) {
  const size_t at = text.find(marker);
  return at == std::string_view::npos ? text : text.substr(at + marker.size());
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::span<const std::string_view> canonicalSpeakerLabels() { return kCanonicalLabels; }

std::string canonicalSpeakerLabel(std::string_view label) {
  // No second trim after the prefixes: "speaker: L" is not a label.
  const std::string_view text = dropThroughFirst(dropThroughFirst(trimBlanks(label), "RC_"), "speaker:");
  for (const auto& [alias, canonical] : kAliases)
    if (text == alias) return std::string(canonical);
  for (const auto canonical : kCanonicalLabels)
    if (text == canonical) return std::string(canonical);
  for (const auto other : kLayoutLabels)
    if (text == other) return std::string(other);
  return {};
}

TALVENNeutralKey neutralKeyForSpeakerLabel(std::string_view label) {
  for (const auto& direction : kDirections)
    if (direction.label == label) return {0, direction.x, direction.y, direction.z, 0};
  // The other labels of the layout tables sit where the first layout that has
  // them puts them (Ls and Rs at 110° as in 5.1).
  if (std::find(kLayoutLabels.begin(), kLayoutLabels.end(), label) == kLayoutLabels.end()) return {};
  for (const std::string_view key : speakerLayoutTableKeys)
    for (const TLVLayoutSpeaker& row : speakerLayout(key))
      if (row.label == label) return {0, row.x, row.y, row.z, 0};
  return {};
}

std::optional<int64_t> rigChannelForLabel(std::string_view label,
                                          std::span<const TALVENRigSpeaker> speakers) {
  const std::string canonical = canonicalSpeakerLabel(label);
  if (canonical.empty()) return std::nullopt;
  std::array<std::string_view, 3> names{canonical, {}, {}};
  for (const auto& row : kRigAlternatives)
    if (row.label == canonical) names = row.names;
  for (const auto name : names) {
    if (name.empty()) continue;
    for (const auto& speaker : speakers)
      if (equalIgnoringCase(speaker.name, name)) return speaker.channel;
  }
  return std::nullopt;
}
