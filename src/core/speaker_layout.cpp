#include "core/speaker_layout.h"

#include <utility>

namespace {

// The 32-bit floats nearest to tan(20°) and tan(30°): Ls/Rs at 110° from the
// front, the wide pair at 60° and the inner front pairs at 30°.
constexpr float k110 = 0.36397f;
constexpr float k30 = 0.57735f;

using Row = TLVLayoutSpeaker;

constexpr Row kMono[] = {{"M", 0, 0, 1}};
constexpr Row kStereo[] = {{"L", -1, 0, 1}, {"R", 1, 0, 1}};
constexpr Row k51[] = {{"L", -1, 0, 1},  {"R", 1, 0, 1},        {"C", 0, 0, 1},
                       {"LFE", -1, -1, 1}, {"Ls", -1, 0, -k110}, {"Rs", 1, 0, -k110}};
constexpr Row k512[] = {{"L", -1, 0, 1},    {"R", 1, 0, 1},        {"C", 0, 0, 1},
                        {"LFE", -1, -1, 1}, {"Ls", -1, 0, -k110}, {"Rs", 1, 0, -k110},
                        {"Ltf", -1, 1, 1},  {"Rtf", 1, 1, 1}};
constexpr Row k514[] = {{"L", -1, 0, 1},    {"R", 1, 0, 1},        {"C", 0, 0, 1},
                        {"LFE", -1, -1, 1}, {"Ls", -1, 0, -k110}, {"Rs", 1, 0, -k110},
                        {"Ltf", -1, 1, 1},  {"Rtf", 1, 1, 1},      {"Ltb", -1, 1, -1},
                        {"Rtb", 1, 1, -1}};
constexpr Row k71[] = {{"L", -1, 0, 1},   {"R", 1, 0, 1},    {"C", 0, 0, 1},
                       {"LFE", -1, -1, 1}, {"Lss", -1, 0, 0}, {"Rss", 1, 0, 0},
                       {"Lrs", -1, 0, -1}, {"Rrs", 1, 0, -1}};
constexpr Row k712[] = {{"L", -1, 0, 1},   {"R", 1, 0, 1},    {"C", 0, 0, 1},
                        {"LFE", -1, -1, 1}, {"Lss", -1, 0, 0}, {"Rss", 1, 0, 0},
                        {"Lrs", -1, 0, -1}, {"Rrs", 1, 0, -1}, {"Lts", -1, 1, 0},
                        {"Rts", 1, 1, 0}};
constexpr Row k714[] = {{"L", -1, 0, 1},   {"R", 1, 0, 1},    {"C", 0, 0, 1},
                        {"LFE", -1, -1, 1}, {"Lss", -1, 0, 0}, {"Rss", 1, 0, 0},
                        {"Lrs", -1, 0, -1}, {"Rrs", 1, 0, -1}, {"Ltf", -1, 1, 1},
                        {"Rtf", 1, 1, 1},   {"Ltb", -1, 1, -1}, {"Rtb", 1, 1, -1}};
constexpr Row k916[] = {{"L", -1, 0, 1},    {"R", 1, 0, 1},     {"C", 0, 0, 1},
                        {"LFE", -1, -1, 1},  {"Lss", -1, 0, 0},  {"Rss", 1, 0, 0},
                        {"Lrs", -1, 0, -1},  {"Rrs", 1, 0, -1},  {"Lw", -1, 0, k30},
                        {"Rw", 1, 0, k30},   {"Ltf", -1, 1, 1},  {"Rtf", 1, 1, 1},
                        {"Lts", -1, 1, 0},   {"Rts", 1, 1, 0},   {"Ltb", -1, 1, -1},
                        {"Rtb", 1, 1, -1}};
constexpr Row kAuro91[] = {{"L", -1, 0, 1},      {"R", 1, 0, 1},        {"C", 0, 0, 1},
                           {"LFE", -1, -1, 1},   {"Ls", -1, 0, -k110}, {"Rs", 1, 0, -k110},
                           {"Ltf", -k30, 1, 1},  {"Rtf", k30, 1, 1},   {"Ltb", -1, 1, -k110},
                           {"Rtb", 1, 1, -k110}};
constexpr Row kAuro101[] = {{"L", -1, 0, 1},     {"R", 1, 0, 1},        {"C", 0, 0, 1},
                            {"LFE", -1, -1, 1},  {"Ls", -1, 0, -k110}, {"Rs", 1, 0, -k110},
                            {"Ltf", -k30, 1, 1}, {"Rtf", k30, 1, 1},   {"Ltb", -1, 1, -k110},
                            {"Rtb", 1, 1, -k110}, {"Cts", 0, 1, 0}};
constexpr Row kAuro111[] = {{"L", -1, 0, 1},     {"R", 1, 0, 1},        {"C", 0, 0, 1},
                            {"LFE", -1, -1, 1},  {"Ls", -1, 0, -k110}, {"Rs", 1, 0, -k110},
                            {"Ltf", -k30, 1, 1}, {"Rtf", k30, 1, 1},   {"Ltb", -1, 1, -k110},
                            {"Rtb", 1, 1, -k110}, {"Ctf", 0, 1, 1},    {"Cts", 0, 1, 0}};
constexpr Row k222[] = {{"L", -1, 0, 1},     {"R", 1, 0, 1},     {"C", 0, 0, 1},
                        {"LFE", -1, -1, 1},  {"Lrs", -1, 0, -1}, {"Rrs", 1, 0, -1},
                        {"Lc", -k30, 0, 1},  {"Rc", k30, 0, 1},  {"Cs", 0, 0, -1},
                        {"LFE2", 1, -1, 1},  {"Lss", -1, 0, 0},  {"Rss", 1, 0, 0},
                        {"Ltf", -1, 1, 1},   {"Rtf", 1, 1, 1},   {"Ctf", 0, 1, 1},
                        {"Cts", 0, 1, 0},    {"Ltb", -1, 1, -1}, {"Rtb", 1, 1, -1},
                        {"Lts", -1, 1, 0},   {"Rts", 1, 1, 0},   {"Ctb", 0, 1, -1},
                        {"Cbf", 0, -1, 1},   {"Lbf", -k30, -1, 1}, {"Rbf", k30, -1, 1}};

constexpr std::pair<std::string_view, std::span<const Row>> kLayouts[] = {
    {"1.0", kMono},     {"2.0", kStereo},      {"5.1", k51},           {"5.1.2", k512},
    {"5.1.4", k514},    {"7.1", k71},          {"7.1.2", k712},        {"7.1.4", k714},
    {"9.1.6", k916},    {"auro9.1", kAuro91},  {"auro10.1", kAuro101}, {"auro11.1", kAuro111},
    {"22.2", k222}};

}  // namespace

std::span<const TLVLayoutSpeaker> speakerLayout(std::string_view key) {
  for (const auto& [name, rows] : kLayouts) {
    if (name == key) return rows;
  }
  return kStereo;
}

std::vector<TALVENRigSpeaker> layoutRigSpeakers(std::string_view key) {
  const std::span<const TLVLayoutSpeaker> rows = speakerLayout(key);
  std::vector<TALVENRigSpeaker> speakers;
  speakers.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    speakers.push_back({std::string(rows[i].label), static_cast<int64_t>(i + 1), rows[i].x, rows[i].y, rows[i].z});
  return speakers;
}

std::string layoutDisplayName(std::string_view key) {
  if (key == "auro9.1") return "Auro-3D 9.1";
  if (key == "auro10.1") return "Auro-3D 10.1";
  if (key == "auro11.1") return "Auro-3D 11.1";
  if (key == "22.2") return "NHK 22.2";
  return std::string(key);
}

bool isSpeakerLayoutKey(std::string_view key) {
  for (const auto& [name, rows] : kLayouts)
    if (name == key) return true;
  return false;
}

std::optional<std::string> admPackFormatID(std::string_view key) {
  constexpr std::pair<std::string_view, std::string_view> kPacks[] = {
      {"1.0", "AP_00010001"}, {"2.0", "AP_00010002"}, {"5.1", "AP_00010003"}, {"5.1.2", "AP_00010004"},
      {"5.1.4", "AP_00010005"}, {"7.1", "AP_0001000f"}, {"7.1.4", "AP_00010017"}};
  for (const auto& [name, id] : kPacks)
    if (name == key) return std::string(id);
  return std::nullopt;
}

std::vector<std::string> layoutsWithChannelCount(int64_t channels) {
  std::vector<std::string> keys;
  for (const std::string_view key : speakerLayoutKeys)
    if (static_cast<int64_t>(speakerLayout(key).size()) == channels) keys.emplace_back(key);
  return keys;
}

std::string layoutForChannelCount(int64_t channels) {
  switch (channels) {
    case 1: return "1.0";
    case 2: return "2.0";
    case 6: return "5.1";
    case 8: return "5.1.2";
    case 10: return "5.1.4";
    case 12: return "7.1.4";
    case 16: return "9.1.6";
    case 24: return "22.2";
    default: return {};
  }
}
