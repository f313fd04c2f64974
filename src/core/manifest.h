#pragma once
// The package's manifest.json as every reader decodes it: identity, audio
// summary, compatibility and checksums. Decode-only and strict, like the
// spatial description (core/json_strict.h); the editing project's further keys
// ("meta", "markers", "world", "master_gain_db", …) are skipped here and read by
// core/manifest_project_form.h. Plain C++; any thread but the render thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TALVENPackage {
  std::optional<std::string> id;
  std::string title;
  std::optional<std::string> author;
  std::optional<std::string> description;
  double duration = 0;  // seconds
  std::optional<std::string> category;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::string> license;
  std::optional<std::string> coverImage;  // file name at the package root
  std::optional<std::string> coverURL;
  friend bool operator==(const TALVENPackage&, const TALVENPackage&) = default;
};

struct TALVENAudioInfo {
  std::string codec;  // "wav", "aac" or "mixed" from this system's writer
  std::optional<int64_t> bitrateKbps;
  std::optional<int64_t> sampleRate;  // Hz
  std::optional<int64_t> channelsPerTrack;
  int64_t totalTracks = 0;
  std::optional<bool> sparseSegments;
  friend bool operator==(const TALVENAudioInfo&, const TALVENAudioInfo&) = default;
};

// The editing project writes its minimum version under "min_tlv_version", which
// this record does not read; packages of this system decode with no minimum.
struct TALVENCompatibility {
  std::optional<std::string> minTalvenVersion;
  std::optional<bool> binauralFallback;
  std::optional<std::vector<std::string>> fallbackTracks;
  std::optional<bool> spatialRequired;
  friend bool operator==(const TALVENCompatibility&, const TALVENCompatibility&) = default;
};

struct TALVENChecksum {
  std::optional<std::string> algorithm;
  std::optional<std::string> spatialJson;
  std::optional<std::map<std::string, std::string>> tracks;
  friend bool operator==(const TALVENChecksum&, const TALVENChecksum&) = default;
};

struct TALVENManifest {
  std::optional<std::string> talvenVersion;  // "tlv_version"
  std::optional<std::string> created;
  std::optional<std::string> generator;
  TALVENPackage package;
  TALVENAudioInfo audio;
  std::optional<TALVENCompatibility> compatibility;
  std::optional<TALVENChecksum> checksum;
  friend bool operator==(const TALVENManifest&, const TALVENManifest&) = default;
};

// Decodes the bytes of a manifest.json; throws TALVENDecodingError.
TALVENManifest decodeManifest(std::string_view bytes);
