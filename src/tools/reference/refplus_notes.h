#pragma once
// The own mix's segments set against the reference's: each own segment paired
// with the most similar reference segment, findings where a paired segment's
// tonal balance departs from its counterpart's, and one where the own mix uses
// fewer loudness states than the reference. Texts come from the language
// lookup. Pure; any background thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/reference/refplus_segments.h"

// Own segment index → reference segment index; every own segment gets one when
// there are reference segments, the first of equal scores winning.
std::map<int64_t, int64_t> matchSegments(const std::vector<TLVRefSegment>& mine,
                                         const std::vector<TLVRefSegment>& refs);

// The band findings in own-segment order, then the flat finding.
std::vector<TLVRefNote> structureNotes(const std::vector<TLVRefSegment>& mine, const std::vector<TLVRefSegment>& refs,
                                       const std::map<int64_t, int64_t>& match);

// What to change in `band` (a name of structureBands) for a deviation in dB
// (positive: the own mix has more): the band's own cut or boost text, else the
// generic one with the size of the deviation.
std::string bandSuggestion(const std::string& band, float deviation);
