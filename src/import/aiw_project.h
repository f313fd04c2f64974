#pragma once
// The AIW project files an ADM import leaves beside its "tracks" folder:
// "manifest.json" (package and audio summary), "spatial.json" (each row's
// start position and movement) and "aiw_meta.json" (each row's kind,
// category, motion and analysis). Written for people and other tools; the
// system does not read them back. Any thread; touches only the rows given.
#include "project/adm_class.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Makes the folder (with its parents) and writes the three files, every row
// included, excluded or not. `title` is the package title (the imported file's
// name). Failures are only log lines.
void writeAIWProject(const std::vector<TLVADMClass>& rows, const std::string& folder, const std::string& title);

// The row's entry of "aiw_meta.json"; "analysis" only when it has features,
// with "motion_candidate" for a sparse, rhythmic stem not among the loudest of
// its set: activity in (0.02, 0.55), more than 1.2 onsets a second, relative
// loudness below 0.7, false when any of them is not a number.
nlohmann::json aiwObjectEntry(const TLVADMClass& row);

// Writes the document pretty-printed with sorted keys to folder/name, replacing
// a file there whole. "📝 AIW JSON FAIL: name" and no file when it holds a
// number that is not finite or a text that is not UTF-8; otherwise
// "📝 AIW → name (n bytes)" after the write, whether or not it succeeded.
void writeAIWJSON(const nlohmann::json& document, const std::string& name, const std::string& folder);
