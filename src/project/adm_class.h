#pragma once
// One import row: an object or a bed channel of a foreign scene, prepared for
// the editing project, with its audio file, place, trajectory, category,
// measured features and peak envelope. Every importer hands a list of rows to
// EditProject::importRows. Plain value (a copy copies its lists); any thread.
// Every member has an initializer, so a row may name only the members it sets.
#include "core/neutral_scene.h"
#include "project/stem_features.h"

#include <optional>
#include <string>
#include <vector>

// The sample rate of audio imported into a project (the mixer's and every
// renderer's rate, read frame for frame): importers deliver their files at it.
inline constexpr double kImportSampleRate_hz = 48000.0;

struct TLVADMClass {
  std::string id{};  // "adm_" + 8 lower-case hex digits (newImportRowID), set once by the producer
  std::string name{};  // for a bed channel its speaker label, which becomes the track's bed label
  std::string url{};   // path of the row's audio file, which the importer puts in the project's "tracks" folder
  float x = 0, y = 0, z = 0;                   // start position, track units
  std::vector<TALVENNeutralKey> trajectory{};  // ascending time; two keys or more move the row
  std::string kind{};                          // "bed" for a bed channel; anything else is an object
  std::string category{};                      // "Bed", "Object" or an instrument (admCategoryForName)
  std::optional<TLVStemFeatures> features{};   // absent until the import sheet's analysis fills it
  std::vector<float> peaks{};                  // 50 per second of audio
  bool excluded = false;                       // taken out of the import by the user
};
