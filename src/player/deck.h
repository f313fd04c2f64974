#pragma once
// A package loaded into the object mixer as one deck of disk-streamed objects
// under a key prefix, so that two packages can sound at once (the player's
// crossfade, the DJ decks). Opening reads the package's JSON files and probes
// its audio, on any thread; loading registers the streams and the objects, on
// the main thread.
#include "mixer/stream_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TALVENStreamEngine;
class TALVENVoiceMixer;

// One track's ball: its object key and its position (metres, y up).
struct TALVENDeckBall {
  std::string id;
  float x = 0, y = 0, z = 0;
  friend bool operator==(const TALVENDeckBall&, const TALVENDeckBall&) = default;
};

// One streamed mono signal of a deck: channel 0 of a track's file under
// prefix + id, channel 1 of a stereo file under prefix + id + "#R".
struct TALVENDeckStem {
  std::string key;
  std::string url;  // the track's audio file
  TALVENChannelMode mode = TALVENChannelMode::ch0;
  int64_t frames = 0;  // length of the file
  float x = 0, y = 0, z = 0;
  float gain = 1.0f;  // linear
  friend bool operator==(const TALVENDeckStem&, const TALVENDeckStem&) = default;
};

// What opening a package folder found; it has at least one stem.
struct TALVENDeckOpening {
  std::string prefix;
  double duration = 0;  // seconds, from the manifest; 0 without one
  std::vector<TALVENDeckStem> stems;
  std::vector<TALVENDeckBall> balls;  // one per track that gave a stem
};

struct TALVENDeck {
  std::string prefix;              // key prefix of every object of the deck
  double startSec = 0;             // start on the mixer's timeline, seconds
  double duration = 0;             // seconds
  std::vector<std::string> keys;   // every object key, a stereo stem's "#R" partner included
  std::vector<TALVENDeckBall> balls;  // one per track, in file order
  friend bool operator==(const TALVENDeck&, const TALVENDeck&) = default;

  // Reads the folder's spatial.json (none when it cannot be read or decoded)
  // and manifest.json (duration 0 without it). Every track, in file order,
  // whose file name is a regular file inside the folder with at least one
  // frame gives a stem of channel 0 at its initial position (else the origin)
  // and gain, and a ball; a file of two channels or more also gives the "#R"
  // stem of channel 1. None without a stem. Reads files only; any thread.
  static std::optional<TALVENDeckOpening> open(const std::string& folder, const std::string& prefix);

  // Registers a stream source per stem with the disk streamer (replacing one
  // of the same key) and a mixer object on its ring at stem gain × gain,
  // placed at startSec with a linear fade-in of fadeInSec; starts the disk
  // thread, fills the rings and lets the mixer assign voices. A stem whose
  // file no longer opens, or that finds the mixer full, gets no object. None
  // for a start that is not a finite number. Main thread.
  static std::optional<TALVENDeck> loadIntoMixer(const TALVENDeckOpening& opened, double startSec, double fadeInSec,
                                                 float gain);
  // The same on a given mixer and its streamer.
  static std::optional<TALVENDeck> loadIntoMixer(const TALVENDeckOpening& opened, double startSec, double fadeInSec,
                                                 float gain, TALVENVoiceMixer& mixer, TALVENStreamEngine& streams);
};
