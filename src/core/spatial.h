#pragma once
// The spatial description of a package (spatial.json) as every player reads it:
// tracks, keyframe movements, the room environment and the optional sections.
// Decode-only and strict (core/json_strict.h): a missing required key, a known
// key of the wrong JSON type or an unknown type or interpolation text fails the
// whole document; keys the model does not name are skipped, so the editing
// project's richer form decodes too. Plain C++; any thread but the render thread.
#include "core/keyframe.h"
#include "core/package_types.h"
#include "core/spatial_sections.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One track of a package. Optional fields the document does not carry stay
// empty; each player decides what an empty field means. Times are seconds,
// volumes linear gains, positions scene units.
struct TALVENTrack {
  std::string id;
  std::string filename;  // relative to the package root: "tracks/" + file name
  std::string name;
  TALVENTrackType type = TALVENTrackType::spatialObject;
  std::optional<std::string> channel;  // speaker label of a bed track
  float initialVolume = 0;
  std::optional<TALVENPosition> initialPosition;
  std::optional<bool> spatialEnabled;
  std::optional<std::string> renderingAlgorithm;  // "HRTF", "sphericalHead", "equalPowerPanning"
  std::optional<double> baseBpm;
  std::optional<std::string> genreRole;
  std::optional<bool> essential;
  std::optional<bool> remixable;
  std::optional<std::vector<float>> volumeRange;  // lowest, highest linear volume
  std::optional<std::string> spatialBehavior;
  std::optional<float> spread;  // 0 (point) … 1
  std::optional<bool> foldMono;
  std::optional<std::string> bedLabel;
  std::optional<double> startOffset;
  std::optional<double> trimStart;
  std::optional<double> clipLen;
  std::optional<double> fadeIn;
  std::optional<double> fadeOut;
  std::optional<std::string> fadeInCurve;  // "linear", "exp", "log", "scurve"
  std::optional<std::string> fadeOutCurve;
  std::optional<bool> muted;
  std::optional<bool> enabled;
  friend bool operator==(const TALVENTrack&, const TALVENTrack&) = default;
};

struct TALVENSpatial {
  std::string version;  // any text; the model gives it no meaning
  std::vector<TALVENTrack> tracks;        // document order
  std::vector<TALVENMovement> movements;  // document order
  TALVENEnvironment environment;
  std::optional<TALVENPlayback> playback;
  std::optional<TALVENCrossfade> crossfade;
  std::optional<TALVENRemix> remix;
  std::optional<TALVENSparseConfig> sparseSegments;
  friend bool operator==(const TALVENSpatial&, const TALVENSpatial&) = default;
};

// Decodes the bytes of a spatial.json; throws TALVENDecodingError.
TALVENSpatial decodeSpatial(std::string_view bytes);

// Decodes a JSON array of movement objects on its own (the editing project's
// live hand-over); throws TALVENDecodingError.
std::vector<TALVENMovement> decodeMovements(std::string_view bytes);
