#pragma once
// Measures one stem file quickly: every Step-th block of 65,536 frames
// (Step = round(1 / fraction), 3 for the analyzer's 0.34) of a mono mix of the
// first two channels gives activity, level, peak, crest, brightness, onset rate
// and stereo width; the format facts and the duration are the whole file's.
// Any thread, no state: several files may be measured at once.
#include "project/stem_features.h"

#include <cstdint>
#include <string>

inline constexpr int64_t kStemAnalysisBlockFrames = 65536;

// Never fails: a file that cannot be opened, has no frames, or a fraction that
// is not positive and finite gives the empty record. A read error part-way
// leaves the features of the frames read before it, marked cutShort; a
// non-finite sample in a block read gives the empty record with its refusal
// in err.
TLVStemFeatures analyzeStemFile(const std::string& path, double fraction);
