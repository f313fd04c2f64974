#pragma once
// How a multichannel own mix survives its fold-down to stereo: the level and
// bass change the fold causes, its sample and true peak, its left/right
// correlation, whether it clips, and the mix's energy shares of bed, height and
// LFE channels; and the findings those values give by fixed limits. Pure apart
// from one log line; any background thread.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/reference/refplus_segments.h"

struct TLVRefFold {
  int64_t channels = 0;
  std::string layout;        // layoutNameForCount of channels
  float foldLevelDB = 0;     // RMS of the fold minus RMS of the mix
  float foldPeakDB = -144;   // sample peak of the fold, dBFS
  float foldTruePeak = -144; // dBTP
  float bassGainDB = 0;      // 20-180 Hz level of the fold's mid minus that of the mix's channel mean
  float correlation = 0;     // of the fold's left and right
  bool clipRisk = false;     // the fold's sample peak exceeds full scale
  float bedShare = 0;        // percent of the mix's energy
  float heightShare = 0;
  float lfeShare = 0;
};

// The fold check of interleaved samples; the record with its starting values
// (and no log line) for fewer than 3 channels or less than one frame. Logs at
// info level "RefPlus Fold: <layout> · Pegel … dB · Bass … dB · Peak …".
TLVRefFold foldCheck(const std::vector<float>& samples, int64_t channels, double rate);

// Clip (or else true peak), bass gain, height share, LFE share, correlation, in
// that order, each where its limit is passed; none below 3 channels.
std::vector<TLVRefNote> foldFindings(const TLVRefFold& fold);
