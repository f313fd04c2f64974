/*
 * Builds a deck package on disk for a test. makePackage writes a scratch folder with the tracks'
 * WAVs and their descriptions, has Python zip the folder's contents and returns the path of the
 * zip. Track describes one entry, and Tone is the one signal that the tracks of a package share.
 * Folder and zip are named after the file argument, so a second call with the same name replaces
 * the first package.
 */
#pragma once
// DJ decks for tests: .tlv packages made in the test, sine tracks written as
// float WAVs and zipped by Python's zipfile.
#include "support/float_wav.h"
#include "support/test_env.h"
#include "support/test_signals.h"

#include <QString>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace djtest {

struct Track {
  std::string id;
  std::string name;
  std::optional<std::string> role = std::nullopt;  // genre_role
  // Each channel carries the same sine, so a stereo track has identical left and right sides.
  int channels = 1;
  float volume = 1.0f;
  float x = 0, y = 0, z = 1;
  bool withFile = true;  // false: the file the track names is missing
};

struct Tone {
  double hz = 440;
  float amplitude = 0.1f;
  double seconds = 0.2;
};

// A package file <scratch>/dj_packages/<file> holding manifest.json,
// spatial.json, one WAV per track and, when given, loudness.txt.
inline QString makePackage(const std::string& file, const std::vector<Track>& tracks, Tone tone = {},
                           std::optional<std::string> loudness = std::nullopt) {
  namespace fs = std::filesystem;
  using nlohmann::json;
  const fs::path root = fs::path(testenv::scratchFolder("dj_packages"));
  const fs::path folder = root / (file + ".d");
  // The zip step takes whatever the folder holds, so a WAV or loudness.txt left by an earlier call
  // of the same name would end up in the new package.
  fs::remove_all(folder);
  fs::create_directories(folder / "tracks");
  json list = json::array();
  for (const Track& t : tracks) {
    json entry = {{"id", t.id}, {"filename", "tracks/" + t.id + ".wav"}, {"name", t.name},
                  {"type", "spatial_object"}, {"initial_volume", t.volume},
                  {"initial_position", {{"x", t.x}, {"y", t.y}, {"z", t.z}}}};
    if (t.role) entry["genre_role"] = *t.role;
    list.push_back(entry);
    // The entry is already in the list, so the package still names and counts this track while its
    // WAV is absent.
    if (!t.withFile) continue;
    // The default 0.2 s gives 0.2 * 48000 = 9600 frames.
    const std::vector<float> wave = testsignals::sineFrames(tone.hz, tone.amplitude,
                                                            static_cast<size_t>(tone.seconds * 48000), 48000.0);
    testenv::writeFloatWav((folder / "tracks" / (t.id + ".wav")).string(),
                           std::vector<std::vector<float>>(static_cast<size_t>(t.channels), wave));
  }
  std::ofstream(folder / "spatial.json") << json{{"version", "1.0"}, {"tracks", list}, {"movements", json::array()},
                                                 {"environment", {{"reverb_preset", "none"}, {"reverb_mix", 0}}}}
                                                .dump();
  std::ofstream(folder / "manifest.json") << json{{"package", {{"title", file}, {"duration", tone.seconds}}},
                                                  {"audio", {{"codec", "wav"}, {"total_tracks", tracks.size()}}}}
                                                 .dump();
  if (loudness) std::ofstream(folder / "loudness.txt") << *loudness;
  const fs::path package = root / file;
  // Removed first, so that a failing script cannot leave an older package to be loaded in its
  // place.
  fs::remove(package);
  // Archive names are relative to the folder, which makes them match the "tracks/<id>.wav" names
  // in spatial.json.
  EXPECT_EQ(testenv::runPython("import os, zipfile\n"
                               "root = '" + folder.string() + "'\n"
                               "with zipfile.ZipFile('" + package.string() + "', 'w') as z:\n"
                               "    for base, dirs, files in os.walk(root):\n"
                               "        for f in files:\n"
                               "            p = os.path.join(base, f)\n"
                               "            z.write(p, os.path.relpath(p, root))\n"),
            0);
  return QString::fromStdString(package.string());
}

}  // namespace djtest
