#pragma once
// A package loaded into the object mixer as one deck of objects under a key
// prefix, and the balls it shows in the space monitor. Value records; the
// player's crossfade and the DJ decks hold them on the main thread.
#include <string>
#include <vector>

// One track's ball: its object key and its position (metres, y up).
struct TALVENDeckBall {
  std::string id;
  float x = 0, y = 0, z = 0;
  friend bool operator==(const TALVENDeckBall&, const TALVENDeckBall&) = default;
};

struct TALVENDeck {
  std::string prefix;              // key prefix of every object of the deck
  double startSec = 0;             // start on the mixer's timeline, seconds
  double duration = 0;             // seconds
  std::vector<std::string> keys;   // every object key, a stereo stem's "#R" partner included
  std::vector<TALVENDeckBall> balls;  // one per track, in file order
  friend bool operator==(const TALVENDeck&, const TALVENDeck&) = default;
};
