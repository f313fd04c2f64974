#pragma once
// The room environment of a package and the optional playback, crossfade, remix
// and sparse-segment sections of spatial.json, as decoded records (set once,
// never changed), plus the reverb room names. Plain values; any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Distance attenuation of the renderer's environment (scene units).
struct TALVENDistanceAttenuation {
  std::string model;
  float referenceDistance = 0;
  float maximumDistance = 0;
  float rolloffFactor = 0;
  friend bool operator==(const TALVENDistanceAttenuation&, const TALVENDistanceAttenuation&) = default;
};

struct TALVENAirAbsorption {
  bool enabled = false;
  std::optional<float> coefficient;
  friend bool operator==(const TALVENAirAbsorption&, const TALVENAirAbsorption&) = default;
};

struct TALVENEnvironment {
  std::string reverbPreset;  // room name, compared without regard to letter case
  float reverbMix = 0;       // wet share 0 … 1
  std::optional<TALVENDistanceAttenuation> distanceAttenuation;
  std::optional<TALVENAirAbsorption> airAbsorption;
  friend bool operator==(const TALVENEnvironment&, const TALVENEnvironment&) = default;
};

// Times in seconds.
struct TALVENPlayback {
  std::optional<double> fadeIn;
  std::optional<double> fadeOut;
  std::optional<std::string> fadeType;
  std::optional<double> introDjFade;
  std::optional<double> outroDjFade;
  std::optional<bool> loopEnabled;
  std::optional<double> loopCrossfade;
  friend bool operator==(const TALVENPlayback&, const TALVENPlayback&) = default;
};

struct TALVENCrossfade {
  bool enabled = false;
  std::optional<double> fadeDuration;
  std::optional<bool> bpmMatch;
  std::optional<float> tempoFlexibility;
  std::optional<float> pitchTolerance;
  friend bool operator==(const TALVENCrossfade&, const TALVENCrossfade&) = default;
};

struct TALVENGenre {
  std::string primary;
  std::optional<std::vector<std::string>> secondary;
  std::optional<std::string> mood;
  std::optional<int64_t> energyLevel;
  std::optional<std::vector<int64_t>> intensityCurve;
  friend bool operator==(const TALVENGenre&, const TALVENGenre&) = default;
};

struct TALVENAutoVariation {
  bool enabled = false;
  std::optional<float> spatialVariance;
  std::optional<float> volumeVariance;
  std::optional<float> timingVariance;
  std::optional<float> layerProbability;
  friend bool operator==(const TALVENAutoVariation&, const TALVENAutoVariation&) = default;
};

struct TALVENLayer {
  std::optional<std::string> filename;
  std::optional<float> maxVolume;
  std::optional<std::string> position;  // a text, not a position object
  std::optional<float> probability;
  std::optional<double> fadeIn;
  std::optional<double> fadeOut;
  std::optional<std::string> timeRestriction;
  friend bool operator==(const TALVENLayer&, const TALVENLayer&) = default;
};

struct TALVENRemix {
  bool enabled = false;
  std::optional<TALVENGenre> genre;
  std::optional<TALVENAutoVariation> autoVariation;
  std::optional<std::map<std::string, TALVENLayer>> compatibleLayers;
  friend bool operator==(const TALVENRemix&, const TALVENRemix&) = default;
};

struct TALVENSparseSegment {
  std::string id;
  std::string filename;
  int64_t startSample = 0;
  int64_t lengthSamples = 0;
  double startTime = 0;
  double duration = 0;
  friend bool operator==(const TALVENSparseSegment&, const TALVENSparseSegment&) = default;
};

struct TALVENSparseTrack {
  std::string trackId;
  std::vector<TALVENSparseSegment> segments;
  friend bool operator==(const TALVENSparseTrack&, const TALVENSparseTrack&) = default;
};

struct TALVENSparseConfig {
  bool enabled = false;
  std::optional<std::vector<TALVENSparseTrack>> segments;
  friend bool operator==(const TALVENSparseConfig&, const TALVENSparseConfig&) = default;
};

// The reverb rooms the renderer offers.
enum class TALVENReverbRoom { smallRoom, mediumRoom, largeRoom, mediumHall, largeHall, cathedral, plate, mediumChamber };

// The reverb preset names the editing project offers, in menu order:
// "none", "smallRoom", "mediumRoom", "largeRoom", "mediumHall", "largeHall",
// "cathedral", "plate", "chamber".
std::span<const std::string_view> talvenReverbPresetNames();

// The room a preset name selects, compared without regard to letter case; any
// other text selects the medium room. "none" selects the small room: it is the
// caller that sets its wet/dry mix to 0 where a mix is not given explicitly.
TALVENReverbRoom talvenReverbRoomForPreset(std::string_view name);
