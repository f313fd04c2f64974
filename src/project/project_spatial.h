#pragma once
// spatial.json of the editing project, track by track: the track object and the
// keyframe movement written for each track, and a track object read back into
// a track. Reading is typed and lenient (core/json_lenient.h): a missing,
// mistyped or unfitting value takes its fallback. Probing the audio file, the
// player-state tables and the live path store are the project's (EditProject);
// these functions only convert. Plain C++; any thread.
#include "project/edit_track.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// "version" of the spatial.json the project writes.
inline constexpr char spatialProjectVersion[] = "1.5";

// The top-level keys of spatial.json.
namespace spatialKeys {
inline constexpr char version[] = "version";
inline constexpr char bpm[] = "bpm";
inline constexpr char tracks[] = "tracks";
inline constexpr char movements[] = "movements";
inline constexpr char controls[] = "controls";
inline constexpr char environment[] = "environment";
}  // namespace spatialKeys

// Which spatial.json a write makes: the project's own files and packages are
// always in the full form; the delivery form is written only into the working
// copy of a streamable-package export (see spatialTrackObject).
enum class SpatialForm { project, delivery };

// The keyframes a track's movement carries. For a streamable package
// (deliveryExport) a track that moves along a path has had its path baked into
// its position lanes, and those lanes give its keyframes.
std::vector<EditKeyframe> spatialKeyframes(const EditTrack& track, bool deliveryExport);

// The track object. deliveryExport switches the motion keys to their delivery
// form: "motion" only for a track moving by a pattern, no "path", and "path"
// motion written as "automation". path is the track's live path in its
// dictionary form, written (outside the delivery form) when given.
nlohmann::json spatialTrackObject(const EditTrack& track, bool deliveryExport, const nlohmann::json* path);

// spatial.json before it becomes text: every key but "movements" as a JSON
// object, and the movements, which are the bulk of the file and are written by
// hand (project/keyframe_json.h).
struct ProjectSpatialDocument {
  nlohmann::json members = nlohmann::json::object();
  std::vector<EditMovement> movements;
};

// The document's text, pretty-printed with sorted keys; none (with the reason
// in *error) for a number that is not finite or a text that is not UTF-8.
std::optional<std::string> spatialDocumentText(const ProjectSpatialDocument& document, std::string* error = nullptr);

// The "movements" of a spatial.json by track id: each entry's "keyframes" (a
// later entry with the same id replaces an earlier one). nullptr stands for an
// entry whose keyframes are not a list, which counts as no keyframes.
std::map<std::string, const nlohmann::json*> spatialMovements(const nlohmann::json& spatial);

// The file name part of a track's "filename": its last path component; none
// when that is empty, "." or "..", or holds a NUL, so that no later delete or
// prune of the track's file can reach outside the tracks folder.
std::optional<std::string> spatialTrackFileName(const std::string& filename);

// Hands a track's "path" object to the live path store; true when it parsed as
// a path and was taken.
using SpatialPathTaker = std::function<bool(const std::string& trackId, const nlohmann::json& path)>;

// A track from its object; none when one of "id", "filename", "name", "type" is
// not a text or the file name is unusable. The keyframes of its movement
// (spatialMovements) become lane points with fresh ids. duration and
// sourceChannels keep their initial values for the caller to probe.
std::optional<EditTrack> readSpatialTrack(const nlohmann::json& object,
                                          const std::map<std::string, const nlohmann::json*>& movements,
                                          const SpatialPathTaker& takePath);
