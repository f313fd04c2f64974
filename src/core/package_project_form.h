#pragma once
// The editing project's form of a package's JSON files: the rules for the
// values it writes (format version, audio codec, duration, clip length, master
// gain), and manifest.json written from and read back into a plain record of
// the project's fields. Reading back is typed (core/json_lenient.h): a key of
// the wrong type, or a number that does not fit its field, counts as missing
// and takes its default. Plain C++; any thread but the render thread.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The minimum format version of a project ("compatibility"/"min_tlv_version"),
// first match wins: "1.5" when a track moves
// by its own motion pattern, "1.3" with user controls, "1.2" when a track is
// reactive, else "1.0". Track needs the fields patternOn, motionBy and reactive.
template <typename Track>
std::string talvenFormatVersion(const std::vector<Track>& tracks, bool hasControls) {
  if (std::ranges::any_of(tracks, [](const Track& t) { return t.patternOn && t.motionBy == "pattern"; })) return "1.5";
  if (hasControls) return "1.3";
  if (std::ranges::any_of(tracks, [](const Track& t) { return t.reactive; })) return "1.2";
  return "1.0";
}

// "wav" when every file name ends in .wav (any letter case) or there are none,
// "aac" when none does, "mixed" when both kinds occur.
std::string talvenAudioCodec(const std::vector<std::string>& filenames);

// Where a track's clip ends on the timeline, in seconds: start offset plus the
// played part of the file (trim end when above 0, else the file's duration,
// minus trim start).
double talvenClipEnd(double startOffset, double trimStart, double trimEnd, double fileDuration);

// The package duration: the latest clip end of all tracks, 0 without tracks.
// Track needs the fields startOffset, trimStart, trimEnd and duration.
template <typename Track>
double talvenPackageDuration(const std::vector<Track>& tracks) {
  if (tracks.empty()) return 0;
  double latest = talvenClipEnd(tracks.front().startOffset, tracks.front().trimStart, tracks.front().trimEnd,
                                tracks.front().duration);
  for (const Track& t : tracks) latest = std::max(latest, talvenClipEnd(t.startOffset, t.trimStart, t.trimEnd, t.duration));
  return latest;
}

// spatial.json "clip_len": the played part of the file, rounded to the nearest millisecond.
double talvenClipLength(double trimStart, double trimEnd, double fileDuration);

// "master_gain_db" of the object mixer volume: 20·log10(v) above 0.0001, else -120.
float talvenMasterGainDB(float mixerVolume);
// The mixer volume of a "master_gain_db" level: 0 at or below -60 dB, else 10^(dB/20).
float talvenMixerVolumeFromDB(double gainDB);

// The "created" text: ISO 8601 in UTC, whole seconds ("2025-03-01T14:05:09Z").
std::string talvenManifestTimestamp(std::chrono::system_clock::time_point when);

// A float as a JSON number with its shortest decimal text (0.8f is written
// 0.8, not 0.800000011920929), so it reads back as the same float.
nlohmann::json talvenJsonFloat(float value);

struct TALVENManifestMarker {
  double time = 0;  // seconds
  std::string name;
  friend bool operator==(const TALVENManifestMarker&, const TALVENManifestMarker&) = default;
};

// The four physics switches and the distance level (dB) of a room.
struct TALVENPhysicsSwitches {
  bool doppler = false;
  bool distance = false;
  bool delay = false;
  bool reverbAuto = false;
  double distanceDB = 6.0;
  friend bool operator==(const TALVENPhysicsSwitches&, const TALVENPhysicsSwitches&) = default;
};

// The switches of a named physics preset; used when a manifest names a preset
// but carries no explicit switches.
using TALVENPhysicsPresetLookup = std::function<TALVENPhysicsSwitches(std::string_view preset)>;

// The project's room ("world"): metres, degrees.
struct TALVENProjectWorld {
  std::string shape;  // empty: no room, and no "world" key is written
  double listenerX = 0, listenerY = 0, listenerZ = 0;
  double sizeW = 0, sizeD = 0, sizeH = 0;
  double radiusM = 0;
  std::string material = "room";
  std::string physics = "off";  // physics preset name
  TALVENPhysicsSwitches switches;
  std::string floorFile;
  double floorRotation = 0;
  double floorOpacity = 0.6;
  friend bool operator==(const TALVENProjectWorld&, const TALVENProjectWorld&) = default;
};

// The project fields manifest.json carries. Fields marked "written only" are
// not read back; the others are restored by readProjectManifest.
struct TALVENProjectManifest {
  std::string minTlvVersion = "1.0";  // written only: talvenFormatVersion of the project
  std::string created;                // written only
  // "package"
  std::string title, author, desc, category, coverURL, targetLayout, isrc;
  std::string coverImage;  // written only: file name of the cover found in the folder, empty when none
  double duration = 0;     // written only
  double stageBPM = 120;
  std::string downbeatOffset = "0.000";
  bool beatmatchAble = false;
  bool djAble = false;
  double fps = 25;
  std::string smpteStartOffset = "01:00:00:00";
  double scaleM = 5.0;
  float dbapFocus = 2.0f;
  // "audio" and "compatibility"
  std::string codec = "wav";  // written only
  int64_t totalTracks = 0;    // written only
  bool stageFallback = false;  // written only: a track has the type "stage"
  // the rest
  std::map<std::string, std::string> meta;
  float mixerVolume = 1.0f;  // linear; the mixer limits it to [0, 2] when applied
  std::vector<TALVENManifestMarker> markers;
  TALVENProjectWorld world;
  friend bool operator==(const TALVENProjectManifest&, const TALVENProjectManifest&) = default;
};

// "tlv_version" of every manifest.json the editing project writes, whatever
// its minimum version ("compatibility"/"min_tlv_version") says.
inline constexpr char talvenProjectManifestVersion[] = "1.5";

// The manifest.json object (keys sorted). An empty title is written as
// untitledText, the localised text for an untitled project.
nlohmann::json writeProjectManifest(const TALVENProjectManifest& project, std::string_view untitledText);

// Reads a manifest.json object back over the project's current fields. The
// tempo comes from spatial.json's "bpm" when it is a number (spatialBpm), else
// from the package's "bpm", else it stays. Markers come back sorted by time
// (file order among equal times) at single precision; the caller gives them
// their identifiers. physicsPreset gives the switches when "world" names a
// preset without "physics_detail".
void readProjectManifest(const nlohmann::json& manifest, std::optional<double> spatialBpm,
                         const TALVENPhysicsPresetLookup& physicsPreset, TALVENProjectManifest& project);

// The pretty-printed text of a project JSON value (keys sorted, two spaces per
// level), indented to follow a key `level` deep in its document (0: a whole
// file). None, with the reason in *error, for a number that is not finite
// (JSON has none) or a text that is not UTF-8.
std::optional<std::string> talvenProjectJsonText(const nlohmann::json& value, int level = 0,
                                                 std::string* error = nullptr);

// spatial.json "environment" in the project form: the reverb room, its mix and
// the fold law (dB), which the package model ignores.
struct TALVENProjectEnvironment {
  std::string reverbPreset = "mediumRoom";
  float reverbMix = 0.3f;
  float foldLawDB = -3;
  friend bool operator==(const TALVENProjectEnvironment&, const TALVENProjectEnvironment&) = default;
};

nlohmann::json writeProjectEnvironment(const TALVENProjectEnvironment& environment);
// From a spatial.json object; every key that is missing or of another type
// (or the whole object) takes its default.
TALVENProjectEnvironment readProjectEnvironment(const nlohmann::json& spatial);

// Logs an error-level line when spatial.json's "version" begins with "2.", a
// version newer than this studio writes; reading goes on regardless.
void talvenCheckSpatialVersion(const nlohmann::json& spatial);
