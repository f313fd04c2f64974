#pragma once
// The stem doctor's judging: each measured file on its own (format, clipping,
// DC, silence, level) against the expected depth and rate, and the files of a
// set against each other (lengths, formats, duplicates, offsets and polarity
// against the reference). Texts are looked up and formatted at the call.
// Pure apart from the language lookup; any thread.
#include <vector>

#include "analysis/doc_file.h"

// The file's findings in check order, never empty: one "read_error" for a file
// that could not be read, else "clean" when no check fires. An expectation of
// 0 is not checked.
std::vector<TLVDocFinding> stemDocFileFindings(const TLVDocFile& file, int expectBits, double expectRate);

// The set's findings: first those about the whole set (empty file name), then
// the duplicates, offsets and flipped polarities file by file. Only readable
// files take part; fewer than two give none.
std::vector<TLVDocFinding> stemDocGroupFindings(const std::vector<TLVDocFile>& files);
