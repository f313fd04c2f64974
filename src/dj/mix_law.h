#pragma once
// The DJ crossfade law as plain maths: from the crossfader position, the curve
// and the stem-group lanes to each group's gain on deck "a" and on deck "b".
// Gains are linear; positions run 0 (deck "a" only) … 1 (deck "b" only).
// Any thread.
#include "dj/dj_slot.h"

#include <map>
#include <string>
#include <vector>

// One stem group's crossfade: its centre on the crossfader, the distance over
// which it crosses from deck "a" to deck "b", and a kill per deck.
struct DJGroupLane {
  std::string id;  // "drums", "bass", "vocal", "atmo"
  float offset = 0.5f;
  float width = 1.0f;
  bool killA = false;
  bool killB = false;
  friend bool operator==(const DJGroupLane&, const DJGroupLane&) = default;
};

// The group every object without another group belongs to.
inline const std::string djDefaultGroup = "atmo";

// Group id → lane gain of one deck. A group without a lane has gain 1.
using DJLaneGains = std::map<std::string, float>;

struct DJLaneGainPair {
  DJLaneGains a, b;
};

// Where the crossfader stands inside a lane's crossing, 0 … 1. Widths below
// 0.02 count as 0.02; 1 or more, or not a number, as 1.
float djLanePosition(float crossfader, float offset, float width);

// The gain of deck "a" and deck "b" at a lane position t for a curve:
// "linear", "cut", or any other text (names compared exactly) as "power".
float djDeckAGain(const std::string& curve, float t);
float djDeckBGain(const std::string& curve, float t);

// Every lane's gains on both decks; a later lane of one id replaces an earlier one.
DJLaneGainPair djLaneGains(const std::string& curve, const std::vector<DJGroupLane>& lanes, float crossfader);

// The gain one lane shows on one deck: of the first lane with the id; 0 for a
// killed deck or when no lane has the id.
float djLaneGain(const std::vector<DJGroupLane>& lanes, const std::string& curve, float crossfader,
                 const std::string& id, DJSlot slot);
