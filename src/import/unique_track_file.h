#pragma once
// File names for the tracks of an import: a row's name made safe as a file
// name in the tracks folder and unique among the names given out so far in
// the same import and the files already lying there. Pure apart from the look
// at the folder; any thread.
#include <set>
#include <string>
#include <string_view>

// Longest cleaned name in bytes, before a "_n" suffix and ".wav": with them a
// name stays well within the 255 bytes a file name may take.
inline constexpr size_t kTrackFileNameMaxBytes = 200;

// folder + "/" + a file name + ".wav". The name: "track" when empty; each of
// / \ : * ? " < > | and every control character becomes "_", leading dots are
// dropped and the rest is cut to kTrackFileNameMaxBytes at a character
// boundary. When `used` (lower-cased names given out, changed in place) holds
// it in any case, or a file of that name already lies in the folder, "_2",
// "_3" … are tried in turn. The file keeps the name's case.
std::string uniqueTrackFileURL(std::string_view name, std::set<std::string>& used, const std::string& folder);
