#pragma once
// Scene projects: a neutral scene written as a folder with the layout of an
// unpacked package (manifest.json, spatial.json, one mono or multichannel
// float WAV per track under "tracks/") plus "playerinfo.json", so the player
// opens ADM files, multichannel files, movie audio and lifted stereo like
// packages. Also the scene of one bed that describes a multichannel file.
// Plain file code on the calling thread (a background queue); nothing shared
// but the target folder and the log.
#include "core/neutral_scene.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct SceneProject {
  // The manifest's "generator" of every scene project.
  static constexpr const char* kGenerator = "TALVEN Studio (SceneProject)";

  // Writes the folder: the tracks first, then spatial.json, then manifest.json
  // (whose presence marks a complete folder), then playerinfo.json, each JSON
  // file under a temporary name renamed into place. True when the tracks,
  // spatial.json and manifest.json were written. On false what was written
  // stays; the caller removes the folder. progress gets fractions 0…1.
  static bool write(const TALVENNeutralScene& scene, const std::string& folder, const std::string& title,
                    const std::function<void(double fraction)>& progress = {});

  // A track file name (without ".wav") for a display name, unique within one
  // write regardless of case: "track" for an empty name; / \ : * ? " < > |,
  // the space and control characters become "_"; leading dots are dropped and
  // the name is cut to 100 characters (and 200 bytes), so it always names a
  // file inside "tracks/"; then "_2", "_3" … until no used name matches.
  // usedNames holds the lower-cased names given out so far and gains this one.
  static std::string uniqueFileName(std::string_view name, std::set<std::string>& usedNames);

  // Writes the object pretty-printed with sorted keys to folder/fileName
  // through a temporary file; false (logged) when it cannot be serialised or
  // written.
  static bool writeJSON(const nlohmann::json& object, const std::string& fileName, const std::string& folder);
};

// The speaker labels of a bed of that many channels: the table's layouts for
// 1, 2, 6, 8, 10, 12, 14 and 16 channels, "ch1" … "chN" for any other count.
std::vector<std::string> bedLabelsForChannelCount(int channels);

// A scene with one bed "bed_main" of every channel of the file, labelled by
// bedLabelsForChannelCount and placed at the labels' directions (labels without
// one on the unit circle by channel number); none for a file of fewer than 3
// channels or one that does not open.
std::optional<TALVENNeutralScene> makeBedScene(const std::string& audioFile);
