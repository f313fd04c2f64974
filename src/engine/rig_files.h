#pragma once
// The speaker rig's files: one JSON file per rig ("<name>.json" in the folder
// "rigs"), "active_rig.txt" with the chosen rig and output mode, the two rigs the
// program ships, and the rule for names that become file names. Plain C++
// (UTF-8 texts); any thread but the render thread.
#include "core/package_types.h"
#include "engine/channel_fx.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// EQ stages per output channel (the speaker's 1-based `channel`).
using TALVENRigFilters = std::map<int64_t, std::vector<TALVENFilterSpec>>;
using TALVENRigSpeakerList = std::vector<TALVENRigSpeaker>;

// What one rig file holds.
struct TALVENRigFile {
  TALVENRigSpeakerList speakers;  // in file order
  TALVENRigFilters filters;       // at most five stages per channel after reading
  float focus = 2.0f;             // panning focus exponent
  float dimDB = -10.0f;           // dim level, dB
  float cutX = 0, cutY = 0, cutZ = 0;  // cut distances, metres; 0 = off
};

inline constexpr std::string_view rigFolderName = "rigs";
inline constexpr std::string_view rigFileSuffix = ".json";
inline constexpr std::string_view activeRigFileName = "active_rig.txt";
// The rig file of earlier versions, directly in the studio folder, and its new name.
inline constexpr std::string_view legacyRigFileName = "rig.json";
inline constexpr std::string_view migratedRigName = "Default";

inline constexpr std::string_view builtinRig916Name = "Studio_One_9.1.6";
inline constexpr std::string_view builtinRig714Name = "Studio_Two_7.1.4";

// Decodes a rig file. None when the bytes are not JSON or not an object; keys of a
// wrong type take their defaults, and speakers or filter entries missing a
// required value are skipped one by one.
std::optional<TALVENRigFile> decodeRigFile(std::string_view bytes);
// The rig as pretty-printed JSON with sorted keys. Each speaker carries the stages
// stored under its channel that are not "off" ("filters" only when there is one).
std::string encodeRigFile(const TALVENRigFile& rig);

// The chosen rig and output mode of "active_rig.txt".
struct TALVENActiveRigChoice {
  std::string rigName;     // empty when none is named
  std::string outputMode;  // "auto", "rig" or "binaural"
};
// Line 1 is the rig name, line 2 the mode; a missing or unknown mode reads as "auto".
TALVENActiveRigChoice decodeActiveRig(std::string_view text);
// The two lines joined by one line feed, with no line feed at the end.
std::string encodeActiveRig(std::string_view rigName, std::string_view outputMode);

// True for "auto", "rig" and "binaural" (exact).
bool isOutputMode(std::string_view mode);

// A name that can become a file name in the rigs folder: not empty, no "/", no
// "..", no NUL, and not starting with "." (so it can never reach outside the
// folder or hide itself).
bool isValidRigName(std::string_view name);

// The shipped rigs: every speaker 2 m from the listener, positions as single-precision
// (2·sin az·cos el, 2·sin el, 2·cos az·cos el), azimuth positive to the right.
const TALVENRigSpeakerList& builtinRig916();
const TALVENRigSpeakerList& builtinRig714();
