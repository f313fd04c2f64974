#pragma once
// One stem classified by its name: the role, zone, motion and fold hint the
// instrument dictionary gives it, how sure that is and why, whether it is left
// out, and its left/right pairing. The stem classification fills it; stem rows
// and the stem information window show it. Plain value; any thread.
//
// The defaults are those of a stem nothing was recognised in.
#include "project/stem_features.h"

#include <optional>
#include <string>

struct TLVStemClass {
  std::string name{};                          // the file name, extension included
  std::optional<std::string> url{};            // path of the stem's file; the caller fills it in
  std::optional<TLVStemFeatures> features{};   // the analyzer's caller fills them in
  std::string placement = "object";            // how the stem becomes a track
  std::string descriptor{};                    // the distinctive part of the name that was classified
  std::string role{};                          // instrument role, "ambience", or empty
  std::string zone = "front-center";           // a distribution zone name
  std::optional<std::string> motion{};         // motion name
  float confidence = 0;                        // 0…1
  std::string reason{};                        // localised text: why the stem got its role
  bool excluded = false;                       // not to become a track (a mixdown, a master)
  std::string foldHint = "auto";               // the instrument's fold preference
  std::optional<std::string> lrBase{};         // the name without its side word, lower case
  std::optional<std::string> lrSide{};         // "L" or "R"

  bool operator==(const TLVStemClass&) const = default;
};
