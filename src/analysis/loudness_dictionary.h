#pragma once
// The measured loudness of a render as the JSON loudness object of a package:
// one object per mix and the package object with its reference mix. Plain values.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

// One measured mix. -999 marks a value without a measurement.
struct TALVENLoudnessSet {
  float lufs = -999;   // integrated loudness, LUFS
  float peak = -999;   // sample peak, dB
  float tpeak = -999;  // true peak, dBTP
  float lra = -999;    // loudness range, LU
  friend bool operator==(const TALVENLoudnessSet&, const TALVENLoudnessSet&) = default;
};

// {"gate": "bs1770-4"} with "lufs", "peak", "tpeak" and "lra" where the value is above
// -998, each rounded to a tenth (halves away from zero).
nlohmann::json loudnessDictionary(float lufs, float peak, float tpeak, float lra);

// The reference mix's object plus "ref" and "mixes" (every mix's object); an empty
// object for no results. A missing reference mix leaves only "ref" and "mixes".
nlohmann::json loudnessMixesDictionary(const std::map<std::string, TALVENLoudnessSet>& results,
                                       const std::string& referenceMix);
