#pragma once
// The category an ADM import gives a row from its name: "Bed" for a bed
// channel, an instrument category when the name holds one of its keywords,
// "Object" otherwise. Pure; any thread.
#include <string>
#include <string_view>

// "Bed" when kind is exactly "bed" (the name is not read). Otherwise the name,
// lower-cased with full Unicode case mapping, is searched for the keywords of
// each group in turn as plain substrings (inside words too: "Monkey" holds
// "key"); the first group that matches decides, and no match gives "Object".
std::string admCategoryForName(std::string_view name, std::string_view kind);
