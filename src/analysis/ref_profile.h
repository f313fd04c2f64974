#pragma once
// Reference profiles: the genre settings the fold optimizer, the reference tools,
// the export hub and the binaural exporters read (spectral bands with tolerances,
// fold-down, head model, fold loudness targets, three-band limiter, structure
// analysis, advice), the four built-ins, and the profile file format. Values;
// built-ins look their names up in the user's language (main thread).
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

struct TLVRefBand {
  std::string name;
  double lo = 0;  // Hz
  double hi = 0;  // Hz
  float tol = 0;  // dB
  bool operator==(const TLVRefBand&) const = default;
};

struct TLVRefProfile {
  std::string id;
  std::string name;
  std::string author;
  std::string note;
  std::string schema;
  bool builtIn = false;  // not stored in files
  std::vector<TLVRefBand> bands;
  double bassMonoHz = 0;
  float heightLiftDB = 0;
  float lowMidTameDB = 0;
  float bassGainWarnDB = 0;
  float lfeWarnPct = 0;
  float heightWarnPct = 0;
  float headRadiusCm = 0;
  float itdScale = 0;
  float shadowScale = 0;
  float binauralLUFS = 0;
  float stereoLUFS = 0;
  double limitLowHz = 0;
  double limitHighHz = 0;
  float limitLowCeil = 0;
  float limitMidCeil = 0;
  float limitHighCeil = 0;
  double minSegmentSec = 0;
  float changeThresholdDB = 0;
  int expectContrast = 0;
  std::map<std::string, std::string> advice;

  bool operator==(const TLVRefProfile&) const = default;
};

// The built-in "default" profile, freshly built.
TLVRefProfile defaultRefProfile();
// "edm_club", "pop_radio" and "orchestral", in that order.
std::vector<TLVRefProfile> builtInRefProfiles();

// A profile from a profile file's JSON object: the default profile with every
// present, well-typed value taken over. Never fails. An id that could not be a
// file name in the profiles folder ("/", "..", NUL, a leading ".") is not taken.
TLVRefProfile parseRefProfile(const nlohmann::json& object, bool builtIn);
// The profile file's JSON object ("schema" always "1"; builtIn not stored).
nlohmann::json refProfileJSON(const TLVRefProfile& profile);

// Stable: "default" first, then by name in plain text order.
void sortRefProfiles(std::vector<TLVRefProfile>& profiles);

// True when the id can name a file inside the profiles folder.
bool isSafeProfileID(const std::string& id);
