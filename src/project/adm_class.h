#pragma once
// One row of an import sheet: an object or a bed channel of a scene prepared
// for the editing project, with its audio file, place, trajectory and peak
// envelope. The scene import fills the rest of the row. Plain value; any thread.
// Every member has an initializer, so a row may name only the members it sets.
#include "core/neutral_scene.h"

#include <string>
#include <vector>

struct TLVADMClass {
  std::string name{};
  std::string url{};  // path of the row's audio file, which the importer puts in the project's "tracks" folder
  float x = 0, y = 0, z = 0;                   // metres
  std::vector<TALVENNeutralKey> trajectory{};  // ascending time
  std::string kind{};                          // "bed" for a bed channel
  std::vector<float> peaks{};                  // 50 per second of audio
};
