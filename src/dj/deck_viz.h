#pragma once
// What the 3D views know of the DJ decks: each deck's colour mode, colour and
// pump switch, its balls (djDeckObjects) with the maps derived from them, the
// colour rules the space monitor asks for every deck ball, and the morph that
// moves a deck's objects in the mixer and in the monitor.
// Main thread only (asserted).
#include "core/player_state.h"
#include "dj/dj_slot.h"

#include <QColor>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class ShellSpaceScene;
class TALVENDJEngine;
class TALVENVoiceMixer;

// The visualisation setting of one deck. A colour mode other than "single",
// "palette" or "level" behaves as "deck" (shades of the deck colour).
struct TLVDeckViz {
  std::string colorMode = "deck";
  std::string hex = "16C6D9";  // six hex digits, no "#"
  bool pump = true;
  friend bool operator==(const TLVDeckViz&, const TLVDeckViz&) = default;
};

// Slot → setting; "a" and "b" start in mode "deck" with pump on.
inline std::map<std::string, TLVDeckViz> deckVizRegistry = {
    {"a", {"deck", "16C6D9", true}},
    {"b", {"deck", "7D5CFF", true}},
};
// Derived from djDeckObjects, rebuilt whole by rebuildDeckKeyMaps: object key →
// slot, and object key → its position in the deck's list counted from 0.
inline std::map<std::string, std::string> deckOfObjectKey;
inline std::map<std::string, int64_t> deckObjectIndex;
// The space monitor's scene the balls go to; none: the balls go nowhere.
// Filled by the composition root.
inline ShellSpaceScene* deckSpaceScene = nullptr;

// Merges the given fields into the slot's setting (a slot without one starts
// from mode "deck", "16C6D9", pump on) and restyles the balls.
void setDeckViz(DJSlot slot, const std::optional<std::string>& colorMode, const std::optional<std::string>& hex,
                std::optional<bool> pump);
// The balls of decks "a" and "b" from the engine's loaded decks, handed to the
// monitor; the motion driver then pumps them (playerSceneObjects).
void publishDeckObjects(const TALVENDJEngine& engine);
void rebuildDeckKeyMaps();
// The balls of "a" then "b" to the monitor's scene, restyled.
void pushDeckObjectsToSpace();

// The shade of a deck colour for the ball at index n: hue kept, saturation
// lowered by 0.07 and brightness by 0.09 per step of n modulo 6, with floors
// 0.35 and 0.42. Balls 0 and 6 have the colour itself.
QColor deckColorVariant(const std::string& hex, int64_t n);

// The colour rules of deck balls; the space monitor asks them only for keys
// that deckBallOwns accepts (a key of a deck with a setting).
bool deckBallOwns(const std::string& key);
bool deckBallPumps(const std::string& key);
QColor deckBallColor(const std::string& key, const QColor& palette, float level);
// Changes whenever deckBallColor would: "dl" + whole twentieths of the level in
// mode "level", else slot, mode, hex and index ("adeck16C6D92").
std::string deckBallColorKey(const std::string& key, float level);

// Moves every ball of the slot's deck to its morphed position, in the mixer
// (which moves the "#R" partner too) and in the monitor's scene.
void applyDeckMorph(DJSlot slot, const std::string& shape, float amount, TALVENVoiceMixer& mixer);
