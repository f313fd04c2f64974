#pragma once
// A distribution preset: named zones of the room (a centre, a radius, an
// angular span and a fan mode) that tagged stems are spread into, and a bass
// lock that pins bass stems to the centre zone. Positions are in the preset's
// normalised space: x right, y up, z front; 1 is the edge of the listener's
// circle. Plain values and their JSON file form; any thread.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TLVDistZone {
  std::vector<float> center;  // (x, y, z); a missing trailing value reads as 0
  float radius = 0;           // 0 puts every item on the centre
  float span = 0;             // opening angle in degrees ("radial" only)
  std::string fan;            // "radial", "linear", "stack"; any other text is radial
  friend bool operator==(const TLVDistZone&, const TLVDistZone&) = default;

  // Component i of the centre, 0 when the list is shorter.
  float centerAt(size_t i) const { return i < center.size() ? center[i] : 0.0f; }
};

struct TLVDistributionPreset {
  std::string schema;  // "talven.distribution/1" in every preset the program makes
  std::string id;      // stored only; a copy keeps its source's id
  std::string name;    // display name and file name
  std::string space;   // "normalized"; stored and written back
  bool bassLock = false;
  std::map<std::string, TLVDistZone> zones;  // by zone name
  friend bool operator==(const TLVDistributionPreset&, const TLVDistributionPreset&) = default;
};

// A stem to place: never stored.
struct TLVDistItem {
  std::string id;    // the key of its position in the result
  std::string tag;   // chooses the zone ("left", "mid", "side_l", …)
  std::string band;  // empty or a band name such as "low"; only the bass test reads it
};

inline constexpr char distributionSchema[] = "talven.distribution/1";

// The preset of a file's bytes: the six preset keys and the four keys of
// every zone are required with their types (a number is no truth value; a
// number no float can hold fails); other members are ignored. None for any
// violation or for text that is not JSON.
std::optional<TLVDistributionPreset> decodeDistributionPreset(std::string_view bytes);
// The file's bytes: two-space indents, one member per line, member names sorted;
// whole numbers without a fraction. None when a text is not valid UTF-8.
std::optional<std::string> encodeDistributionPreset(const TLVDistributionPreset& preset);

// The sixteen built-ins, made afresh on every call: eight bases in variants 1
// and 2 ("Stage 1", id "stage-1"), each base followed by its second variant.
std::vector<TLVDistributionPreset> builtInDistributions();
