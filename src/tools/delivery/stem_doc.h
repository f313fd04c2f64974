#pragma once
// The stem doctor's measuring and alignment: each file of a set measured on its
// own (format, levels, loudness, true peak), then one reference chosen and every
// other sounding stem placed against it in samples of the reference's rate, with
// its polarity. Offsets are positive when a stem is late against the reference.
// Synchronous, free of shared state apart from the log ("Stem Doc: " lines at
// level 3); one run on one background thread.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/doc_file.h"

// The file probed, measured, and given its integrated loudness (whose failure
// text becomes `err`) and true peak. A file that cannot be probed or measured
// comes back with `err` set and nothing more measured.
TLVDocFile stemDocAnalyzeFile(const std::string& path);

// The longest readable, sounding file (the first of equal lengths); -1 when
// there is none.
int stemDocChooseReference(const std::vector<TLVDocFile>& files);

// Marks the file at `reference` as the reference and every other one as not;
// gives each other readable, sounding file its offset, correlation and
// polarity against it. A stem whose correlation is weaker than ±0.5 shares no
// material with the reference and keeps offset 0, correlation 0 and its
// polarity. An index outside the list changes nothing.
void stemDocApplyReference(std::vector<TLVDocFile>& files, int reference);

struct StemDocOffset {
  int64_t samples = 0;    // how late the stem is, in the reference's samples
  float correlation = 0;  // normalised, -1 … 1; negative: inverted polarity
  bool operator==(const StemDocOffset&) const = default;
};

// Where `stem` lies against `reference`: the lag of the 10 ms envelopes within
// ±2 s, refined within ±3 ms on 4 s mono windows taken from 2 s before the
// reference's loudest moment. Without a usable window pair the envelope lag
// (in whole 10 ms steps) and its correlation stand.
StemDocOffset stemDocEstimateOffset(const TLVDocFile& reference, const TLVDocFile& stem);

// `lengthSeconds` of the file from `startSeconds` (below 0 reads as 0), each
// frame the mean of its channels; empty when the file cannot be read there.
std::vector<float> stemDocMonoWindow(const std::string& path, double startSeconds, double lengthSeconds);

// The time (s) of the first largest envelope value; 0 for an empty envelope.
double stemDocEnvelopePeakTime(const TLVDocFile& file);
