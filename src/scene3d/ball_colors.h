#pragma once
// The display colour of an object's ball at a level, and whether it pumps.
// Objects of a DJ deck follow their deck's rules, which the DJ folder hands
// in through `deckBallRules`; every other object follows the ball colour
// settings ("single": the ball colour, "level": the meter colour of the
// level, else the object's own base colour) and the ball pump switch.
// Main thread.
#include "core/slots.h"
#include "mixer/scene_node.h"

#include <string>

// The rules of deck objects. `owns` says whether an id belongs to a deck;
// the other three are asked only for ids it owns.
struct DeckBallRules {
  TALVENSlot<bool(const std::string& id)> owns;
  TALVENSlot<TALVENColor(const std::string& id, TALVENColor base, float level)> color;
  TALVENSlot<std::string(const std::string& id, float level)> colorKey;
  TALVENSlot<bool(const std::string& id)> pumps;
};
inline DeckBallRules deckBallRules;

TALVENColor deckObjectColor(const std::string& id, TALVENColor base, float level);
// Changes whenever deckObjectColor would give another colour: the level in
// steps of 1/20 in level mode, else the mode and the ball colour text.
std::string deckObjectColorKey(const std::string& id, float level);
bool deckObjectPumps(const std::string& id);

// A colour of the shell as a scene colour.
TALVENColor sceneColor(const class QColor& colour);
