#pragma once
// The IAB import: an immersive audio bitstream unpacked into a folder (one
// mono WAV per audio element and iab.json) and turned into one import row per
// bed channel and per object, each referring to its WAV file in place,
// brought to 48 kHz. Runs on the calling thread (the import's background queue).
#include "core/neutral_scene.h"
#include "project/adm_class.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One object of iab.json: its audio data identifier and its trajectory in room
// coordinates, never empty.
struct TALVENIABTrack {
  int id = 0;
  std::vector<TALVENNeutralKey> keys;
};

// One bed channel of iab.json: its audio data identifier and ChannelID.
struct TALVENIABBedTrack {
  int id = 0;
  int channel = 0;
};

struct TALVENIABJSON {
  int sampleRate = 48000;
  int fps = 24;
  std::vector<TALVENIABTrack> tracks;     // in file order
  std::vector<TALVENIABBedTrack> beds;    // in file order
};

// Reads folder/iab.json: integer rates (48,000 and 24 when missing), the
// objects with an integer "id" and an array of number arrays as "keys", and
// the bed channels of "beds" with an integer "id" and "channel". Keys of fewer
// than five numbers or with a value that is not finite are skipped; the unit
// cube maps to the project's room (x = 2x − 1, y = z, z = 1 − 2y, in float,
// then × kInterchangeRoomExtent), gains at or below 0.0001 to −80 dB; a key
// equal to the last kept one but for its time is dropped; an object left
// without keys gets one at the origin. None, after a level-1 line, when the
// file is unreadable or not an object, has no "objects" array, or yields no
// track and no bed channel.
std::optional<TALVENIABJSON> readIABJSON(const std::string& folder);

// Extracts `iab` into `folder` (made first), converts each WAV file not at
// 48 kHz in place, and returns the bed channels' rows, named by their speaker
// labels ("ch<ChannelID>" for a channel without one) at their speakers'
// directions, then the objects' rows "<file>_obj<id>", each in ascending id;
// empty after a log line on failure, or silently when the job was cancelled
// during the extraction. Progress 0.1, 0.7 and 1.0.
std::vector<TLVADMClass> importIAB(const std::string& iab, const std::string& folder,
                                   const std::function<void(double fraction)>& progress = {});
