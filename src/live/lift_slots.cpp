/*
 * Turns a variant name into a list of slots with levels, and those slots into linear gains per
 * role. The variant's dB map picks rows from the constant table. The ITU law then measures how
 * much of each group of slots reaches the left channel of a stereo fold and scales the group to
 * its share of the mix. The check runs the same fold over the finished gains, so both rest on one
 * set of speaker fold weights. No state is kept between calls beyond the constant tables.
 */
#include "live/lift_slots.h"

#include "mixer/speaker_gains.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float kFoldMinus3dB = 0.7079458f;
constexpr float kPresent = 0.000001f;    // a group's fold sum above this is present
constexpr float kDirectFloor = 0.05f;    // the direct slots never carry less

enum class Group { direct, side, mid, rear, top, lfe };
constexpr std::array<Group, 5> kFoldGroups{Group::direct, Group::side, Group::mid, Group::rear, Group::top};

// Sorts a role by exact name or prefix. Whatever matches nothing counts as direct, which in the
// slot table leaves "l" and "r".
Group groupOf(const std::string& role) {
  if (role == "lfe") return Group::lfe;
  if (role.starts_with("rear.")) return Group::rear;
  if (role.starts_with("top.")) return Group::top;
  if (role.starts_with("side.")) return Group::side;
  if (role == "mid") return Group::mid;
  return Group::direct;
}

float slotLinear(float db) { return std::pow(10.0f, db / 20.0f); }

const TALVENLiveGains& baseLevels() {
  static const TALVENLiveGains base{{"l", 0}, {"r", 0}, {"mid", -12}, {"side.l", -3}, {"side.r", -3}};
  return base;
}

}  // namespace

const std::vector<TALVENLiveSlot>& liftSlotTable() {
  static const std::vector<TALVENLiveSlot> table{
      {"l", liftRingL, 0, 1, -0.7f, 0, 1},
      {"r", liftRingR, 0, 2, 0.7f, 0, 1},
      {"mid", liftRingMid, 0, 0, 0, 0, 1},
      {"side.l", liftRingSide, 0, 9, -1, 0, 0.3f},
      {"side.r", liftRingNegSide, 0, 10, 1, 0, 0.3f},
      {"side.ss.l", liftRingSide, 0, 5, -1, 0, 0},
      {"side.ss.r", liftRingNegSide, 0, 6, 1, 0, 0},
      {"rear.l", liftRingLSpread, 0, 7, -0.8f, 0, -0.8f},
      {"rear.r", liftRingRSpread, 0, 8, 0.8f, 0, -0.8f},
      {"rear.d.l", liftRingLShort, 0, 7, -0.8f, 0, -0.8f},
      {"rear.d.r", liftRingRShort, 0, 8, 0.8f, 0, -0.8f},
      {"top.tf.l", liftRingLSpread, 0, 11, -0.7f, 0.7f, 0.7f},
      {"top.tf.r", liftRingRSpread, 0, 12, 0.7f, 0.7f, 0.7f},
      {"top.tm.l", liftRingLSpread, 0, 13, -0.9f, 0.8f, 0},
      {"top.tm.r", liftRingRSpread, 0, 14, 0.9f, 0.8f, 0},
      {"top.tr.l", liftRingLLong, 0, 15, -0.7f, 0.7f, -0.7f},
      {"top.tr.r", liftRingRLong, 0, 16, 0.7f, 0.7f, -0.7f},
      {"lfe", liftRingLFE, 0, 4, 0, -0.6f, 0},
  };
  return table;
}

TALVENLiveGains variantLevels(const std::string& variant) {
  TALVENLiveGains levels = baseLevels();
  const auto add = [&levels](std::initializer_list<std::pair<const char*, float>> rows) {
    for (const auto& [role, db] : rows) levels[role] = db;
  };
  const bool surround = variant == "surround", dome = variant == "dome", deep = variant == "deepdome";
  // The tests build on each other: "deepdome" gets the rear rows, the top rows and the LFE, "dome"
  // the first two, "surround" the rear rows alone.
  if (surround || dome || deep) add({{"rear.l", -6}, {"rear.r", -6}});
  if (dome || deep) add({{"top.tm.l", -9}, {"top.tm.r", -9}});
  if (deep) add({{"lfe", 0}});
  if (variant == "universe")
    add({{"side.ss.l", -6}, {"side.ss.r", -6}, {"rear.d.l", -6}, {"rear.d.r", -6}, {"top.tf.l", -9},
         {"top.tf.r", -9}, {"top.tm.l", -12}, {"top.tm.r", -12}, {"top.tr.l", -12}, {"top.tr.r", -12}});
  return levels;
}

std::vector<TALVENLiveSlot> variantSlots(const std::string& variant) {
  const TALVENLiveGains levels = variantLevels(variant);
  std::vector<TALVENLiveSlot> slots;
  // Walks the table rather than the map, which would give alphabetical order. The slot is a copy,
  // so setting its level leaves the shared table at 0 dB.
  for (TALVENLiveSlot slot : liftSlotTable()) {
    const auto it = levels.find(slot.role);
    if (it == levels.end()) continue;
    slot.db = it->second;
    slots.push_back(slot);
  }
  return slots;
}

// Channel numbers are 1-based and ring indices 0-based: a speaker on channel 3 reads ring 2 and is
// pinned to output 3. Speakers on channel 0 or below, or above the limit, get no slot.
std::vector<TALVENLiveSlot> mchSlots(const std::vector<TALVENRigSpeaker>& rig, int limit) {
  std::vector<TALVENRigSpeaker> speakers;
  for (const TALVENRigSpeaker& s : rig)
    if (s.channel >= 1 && s.channel <= limit) speakers.push_back(s);
  sortRigSpeakersByChannel(speakers);
  std::vector<TALVENLiveSlot> slots;
  for (const TALVENRigSpeaker& s : speakers)
    slots.push_back({"mch." + s.name, int(s.channel - 1), 0, int(s.channel), s.x, s.y, s.z});
  return slots;
}

std::pair<float, float> stereoFoldGains(const std::string& name) {
  if (name == "L") return {1, 0};
  if (name == "R") return {0, 1};
  if (name == "C") return {kFoldMinus3dB, kFoldMinus3dB};
  for (const char* left : {"Lss", "Lrs", "Lw", "Ltf", "Ltm", "Ltr"})
    if (name == left) return {kFoldMinus3dB, 0};
  for (const char* right : {"Rss", "Rrs", "Rw", "Rtf", "Rtm", "Rtr"})
    if (name == right) return {0, kFoldMinus3dB};
  return {0, 0};  // LFE and every other name
}

// The level is capped at unity, then weighted by the fold share of the speakers the slot reaches.
// A slot at -3 dB pinned to a speaker named "Lw" gives 0.708 × 0.708, about 0.50.
float slotLeftFold(const TALVENLiveSlot& slot, const TALVENLiveRig& rig) {
  const float a = std::min(slotLinear(slot.db), 1.0f);
  if (slot.bedCh > 0) {
    // A slot pinned beyond the rig's last speaker contributes nothing, which can make its whole
    // group count as absent in ituGains.
    if (size_t(slot.bedCh) > rig.labels.size()) return 0;
    return a * stereoFoldGains(rig.labels[size_t(slot.bedCh - 1)]).first;
  }
  if (!rig.gains) return 0;
  const std::vector<float> gains = rig.gains(slot.x, slot.y, slot.z);
  float sum = 0;
  for (size_t i = 0; i < std::min(gains.size(), rig.labels.size()); ++i)
    sum += a * gains[i] * stereoFoldGains(rig.labels[i]).first;
  return sum;
}

TALVENLiveGains plainGains(const std::string& variant) {
  TALVENLiveGains gains;
  for (const auto& [role, db] : variantLevels(variant)) gains[role] = std::min(slotLinear(db), 1.0f);
  return gains;
}

// Scales each group that reaches the left fold so that its slots together fold to the group's
// share. Levels within a group keep their ratio to one another, since one factor applies to all of
// them.
TALVENLiveGains ituGains(const std::string& variant, const TALVENLiveMix& mix, const TALVENLiveRig& rig) {
  if (rig.labels.empty()) return {};
  const std::vector<TALVENLiveSlot> slots = variantSlots(variant);
  std::map<Group, float> sums;
  for (const TALVENLiveSlot& slot : slots)
    if (const Group g = groupOf(slot.role); g != Group::lfe) sums[g] += slotLeftFold(slot, rig);
  // Keeps the division by the sum below away from zero. Looking up a group without slots inserts a
  // 0, so it reads as absent.
  const auto present = [&sums](Group g) { return sums[g] > kPresent; };
  const float space = std::max(mix.space, 0.0f);
  // A rear or top group that is absent takes no share, so the direct group keeps it: "front" with
  // the default mix has direct at 1 - 0.35 = 0.65.
  const float rear = present(Group::rear) ? std::max(mix.rear, 0.0f) : 0.0f;
  const float top = present(Group::top) ? std::max(mix.top, 0.0f) : 0.0f;
  // The floor lets the shares add up to more than 1: space 0.6, rear 0.4 and top 0.3 leave direct
  // at 0.05 instead of -0.3.
  const std::map<Group, float> shares{{Group::direct, std::max(1 - space - rear - top, kDirectFloor)},
                                      {Group::side, space}, {Group::mid, space}, {Group::rear, rear},
                                      {Group::top, top}};
  std::map<Group, float> factors;
  for (const Group g : kFoldGroups)
    if (present(g)) factors[g] = shares.at(g) / sums[g];
  TALVENLiveGains gains;
  for (const TALVENLiveSlot& slot : slots) {
    const auto factor = factors.find(groupOf(slot.role));
    // The cap at unity matches the one in slotLeftFold, so the sums and the gains start from the
    // same levels. It comes before the factor, which may lift the result above 1. Slots without a
    // factor, such as the LFE, keep their variant level.
    gains[slot.role] = std::clamp(slotLinear(slot.db), 0.0f, 1.0f) * (factor == factors.end() ? 1.0f : factor->second);
  }
  return gains;
}

TALVENITUCheck ituCheck(const std::string& variant, bool ituOn, const TALVENLiveMix& mix, const TALVENLiveRig& rig) {
  if (rig.labels.empty()) return {"ok", 0, 0};
  const TALVENLiveGains g = ituOn ? ituGains(variant, mix, rig) : plainGains(variant);
  bool lfe = false, delayed = false;
  float level = 0, residual = 0;
  for (TALVENLiveSlot slot : variantSlots(variant)) {
    const Group group = groupOf(slot.role);
    if (group == Group::lfe) {
      lfe = true;
      continue;
    }
    // Relies on the four delayed rings being consecutive in the enum, from liftRingLShort to
    // liftRingRLong.
    if (slot.src >= liftRingLShort && slot.src <= liftRingRLong) delayed = true;
    // The gain map already holds the level, so the slot is folded at 0 dB to avoid counting it
    // twice.
    slot.db = 0;
    const auto gain = g.find(slot.role);
    const float f = slotLeftFold(slot, rig) * (gain == g.end() ? 0.0f : gain->second);
    // Mid and side each add half their fold to the level but enter the residual with opposite
    // signs, so equal shares cancel there. "front" under the ITU law with the default mix and its
    // groups present gives 0.65 + 0.175 + 0.175 = 1 and a residual of 0.
    if (group == Group::mid) {
      level += f / 2;
      residual += f / 2;
    } else if (group == Group::side) {
      level += f / 2;
      residual -= f / 2;
    } else {
      level += f;
    }
  }
  // A delayed slot outranks an LFE slot when a variant has both.
  return {delayed ? "delay" : lfe ? "lfe" : "ok", level, residual};
}
