#pragma once
// A named motion pattern variant: a base pattern, a length in beats and the
// seven shape parameters a track's PatternParams carries under the same names.
// Its JSON form is strict: all ten keys, each of its type. Plain value; any
// thread.
#include <nlohmann/json_fwd.hpp>

#include <string>

struct TLVPatternDef {
  std::string id;
  std::string base;
  double beats = 0;  // the type of a track's pattern length in beats
  float radius = 0;
  float height = 0;
  float dir = 0;
  float a = 0;
  float b = 0;
  float offX = 0;
  float offZ = 0;
  friend bool operator==(const TLVPatternDef&, const TLVPatternDef&) = default;
};

// Reads one record: a missing key, a null or a value of another type fails the
// whole record with a TALVENDecodingError; keys it does not name are ignored.
TLVPatternDef decodePatternDef(const nlohmann::json& object);

// The record as a JSON object of exactly its ten keys.
nlohmann::json encodePatternDef(const TLVPatternDef& def);
