#pragma once
// Stem names become classified records: the distinctive part of each name is
// matched against the instrument dictionary, effect returns and mixdowns are
// recognised, and left/right pairs are found. Texts are UTF-8; lower-casing
// uses full Unicode case mapping and names compare by code point. Main thread
// (the reasons come from the language lookup); no state.
#include "project/stem_class.h"
#include "stems/instrument_dictionary.h"

#include <optional>
#include <string>
#include <vector>

// One record per name, in the order of the names, with left/right sides and
// the pair note on the reasons of every left/right group.
std::vector<TLVStemClass> classifyFolder(const std::vector<std::string>& names, const TLVDictionary& dictionary);

// One name with its descriptor, without left/right values.
TLVStemClass classify(const std::string& name, const std::string& descriptor,
                      const std::vector<TLVInstrument>& instruments);

// The names without their extensions and without the prefix and suffix all of
// them share up to a separator; one name or none only loses its extension.
std::vector<std::string> distinctiveNames(const std::vector<std::string>& names);

// The meaningful tokens of a descriptor, case unchanged.
std::vector<std::string> tokenize(const std::string& text);
bool isMeaningfulToken(const std::string& token);

// Mixdowns, masters and reference tracks: never become tracks.
bool isExcludedName(const std::string& descriptor);
// Reverb, delay and other sends, judged on whole tokens.
bool isFxReturn(const std::vector<std::string>& tokens);
// "L" or "R" for a last token naming a side.
std::optional<std::string> lrSide(const std::string& token);

struct TALVENAliasMatch {
  size_t instrument;  // index in the instruments
  float score;        // 0.9 whole token or whole descriptor, 0.6 inside the descriptor
  std::string alias;  // lower case
};
std::optional<TALVENAliasMatch> bestAliasMatch(const std::string& descriptor,
                                               const std::vector<TLVInstrument>& instruments);
