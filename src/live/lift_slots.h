#pragma once
// Where the live lift places sound and how loud: the 18 slots of the lift
// (fed by 12 derived signals), the five variants that switch slots on with a
// level, the pass-through slots of a multichannel source, and the two gain
// laws (plain variant levels, and the ITU law that keeps a fold of the rig to
// stereo at the source's level and balance). Pure functions over constant
// tables and a rig description; main thread (they call the mixer's panning).
#include "core/package_types.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One slot. Positions in the mixer's room coordinates (x right, y up, z front).
struct TALVENLiveSlot {
  std::string role;  // the mixer key is "LIVE/" + role
  int src = 0;       // ring index the slot's object reads
  float db = 0;      // level in dB
  int bedCh = 0;     // 1-based output channel the object is pinned to, 0 = panned
  float x = 0, y = 0, z = 0;
  bool operator==(const TALVENLiveSlot&) const = default;
};

// The ITU shares: space (side and mid), rear and top.
struct TALVENLiveMix {
  float space = 0.35f;
  float rear = 0.15f;
  float top = 0.1f;
};

// Role → value, for levels in dB and linear gains.
using TALVENLiveGains = std::map<std::string, float>;

// Ring indices of the lift's derived signals.
enum TALVENLiftRing : int {
  liftRingL = 0, liftRingR = 1, liftRingMid = 2, liftRingSide = 3, liftRingNegSide = 4,
  liftRingLShort = 5, liftRingRShort = 6, liftRingLLong = 7, liftRingRLong = 8,
  liftRingLFE = 9, liftRingLSpread = 10, liftRingRSpread = 11, liftRingCount = 12
};

// What the gain laws need of the rig: its speaker names in ascending channel
// order, and the mixer's speaker gains (one per speaker, channel order) of a
// position with the global panning focus and spread 0.3.
struct TALVENLiveRig {
  std::vector<std::string> labels;
  std::function<std::vector<float>(float x, float y, float z)> gains;
};

// The 18 slots of the lift in table order, every level 0 dB.
const std::vector<TALVENLiveSlot>& liftSlotTable();

// Role → dB of a variant: the base map ("front") plus the variant's own rows;
// every unknown name gives the base map.
TALVENLiveGains variantLevels(const std::string& variant);
// The table rows of the variant's roles, in table order, with its levels.
std::vector<TALVENLiveSlot> variantSlots(const std::string& variant);
// One pass-through slot per rig speaker on channels 1 … limit, in channel order.
std::vector<TALVENLiveSlot> mchSlots(const std::vector<TALVENRigSpeaker>& rig, int limit);

// (left, right) share of a speaker of this name in a stereo fold.
std::pair<float, float> stereoFoldGains(const std::string& speakerName);
// The slot's contribution to the left channel of a stereo fold of the rig.
float slotLeftFold(const TALVENLiveSlot& slot, const TALVENLiveRig& rig);

// Role → linear gain: the variant's levels, at most unity.
TALVENLiveGains plainGains(const std::string& variant);
// Role → linear gain under the ITU law; empty without speakers.
TALVENLiveGains ituGains(const std::string& variant, const TALVENLiveMix& mix, const TALVENLiveRig& rig);

// The verdict of a fold: "ok", "delay" (delayed copies colour the fold) or
// "lfe" (an LFE slot plays), with the left channel's level of L and the
// residual of R, both linear.
struct TALVENITUCheck {
  std::string code;
  float level = 0;
  float residual = 0;
};
TALVENITUCheck ituCheck(const std::string& variant, bool ituOn, const TALVENLiveMix& mix, const TALVENLiveRig& rig);
