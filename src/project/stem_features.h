#pragma once
// The measured features of one stem file: activity, level, peak, crest,
// brightness, onsets, stereo width, level relative to the set it was measured
// with, and the file's format facts. The stem analysis measures it; import rows
// and stem rows carry it. Plain value; any thread.
//
// A default record is the empty one: -120 dBFS for level and peak, every other
// field 0 (a file that cannot be measured, or a result not in yet).
#include <string>

struct TLVStemFeatures {
  float activity = 0;    // 0…1: share of 1,024-sample windows whose RMS exceeds 0.0025
  float rmsDB = -120;    // dBFS of the analysed mono mix; -120 when silent
  float peakDB = -120;   // dBFS; -120 when silent
  float crestDB = 0;     // peakDB - rmsDB, never below 0
  float centroidHz = 0;  // brightness estimate
  float onsetRate = 0;   // onsets per second of analysed audio
  float width = 0;       // 0…1: 1 - correlation of the first two channels; 0 for mono
  float relLoud = 0;     // 0…1 against the loudest stem of the set measured together
  float sampleRate = 0;  // Hz
  int bitDepth = 0;      // bits per sample; 0 for compressed formats
  int channels = 0;
  float durationSec = 0;  // the whole file
  // Localised refusal of a file holding a non-finite sample (naming the file
  // and the frame): the record is otherwise empty and no track is made of it.
  std::string err{};
  // A read failed part-way (the data ends before the length the header
  // states): the features are those of the frames read before it.
  bool cutShort = false;

  bool operator==(const TLVStemFeatures&) const = default;
};
