#pragma once
// The own master set against one reference: the differences of every measure
// (master minus reference), the band spectrum compared after the overall
// spectral level difference is taken out, the three bands that differ most, and
// the advice those differences give. Pure functions; any thread.
#include <utility>
#include <vector>

#include "analysis/doc_file.h"
#include "tools/reference/ref_track.h"

struct TLVRefDiff {
  std::vector<float> bands;  // level-compensated band differences, dB
  float lufs = 0;
  float lra = 0;
  float truePeak = 0;
  float crest = 0;
  float width = 0;  // positive: the master is narrower
  // At most three (band index, band difference), largest magnitude first.
  std::vector<std::pair<int, float>> worst;
};

// The all-zero difference (nothing to compare) when the master has no bands or
// the two band lists differ in length.
TLVRefDiff compareToReference(const TLVRefTrack& master, const TLVRefTrack& reference);

// Mean of the levels above -140 dB; 0 when there is none.
float meanBandLevel(const std::vector<float>& bands);

// The advice findings ("ok" or "warn", codes "band_more", "band_less", "flat",
// "dynamic", "narrow", "wide", "squashed", else the one "close"); never empty.
std::vector<TLVDocFinding> referenceAdvice(const TLVRefDiff& diff);
