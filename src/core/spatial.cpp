#include "core/spatial.h"

#include "core/json_strict.h"

using nlohmann::json;

template <>
struct StrictValue<TALVENPosition> {
  static TALVENPosition decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<float>("x"), o.required<float>("y"), o.required<float>("z")};
  }
};

template <>
struct StrictValue<TALVENKeyframe> {
  static TALVENKeyframe decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    TALVENKeyframe k;
    k.time = o.required<double>("time");
    k.position = o.optional<TALVENPosition>("position");
    k.volume = o.optional<float>("volume");
    k.bpm = o.optional<double>("bpm");
    k.spread = o.optional<float>("spread");
    k.distance = o.optional<float>("distance");
    k.occlusion = o.optional<float>("occlusion");
    k.obstruction = o.optional<float>("obstruction");
    k.interpolation = o.optional<TALVENInterpolation>("interpolation");
    k.pitchShift = o.optional<float>("pitch_shift");
    k.reverbBlend = o.optional<float>("reverb_blend");
    return k;
  }
};

template <>
struct StrictValue<TALVENMovement> {
  static TALVENMovement decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<std::string>("track_id"), o.required<std::vector<TALVENKeyframe>>("keyframes")};
  }
};

template <>
struct StrictValue<TALVENTrack> {
  static TALVENTrack decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    TALVENTrack t;
    t.id = o.required<std::string>("id");
    t.filename = o.required<std::string>("filename");
    t.name = o.required<std::string>("name");
    t.type = o.required<TALVENTrackType>("type");
    t.channel = o.optional<std::string>("channel");
    t.initialVolume = o.required<float>("initial_volume");
    t.initialPosition = o.optional<TALVENPosition>("initial_position");
    t.spatialEnabled = o.optional<bool>("spatial_enabled");
    t.renderingAlgorithm = o.optional<std::string>("rendering_algorithm");
    t.baseBpm = o.optional<double>("base_bpm");
    t.genreRole = o.optional<std::string>("genre_role");
    t.essential = o.optional<bool>("essential");
    t.remixable = o.optional<bool>("remixable");
    t.volumeRange = o.optional<std::vector<float>>("volume_range");
    t.spatialBehavior = o.optional<std::string>("spatial_behavior");
    t.spread = o.optional<float>("spread");
    t.foldMono = o.optional<bool>("fold_mono");
    t.bedLabel = o.optional<std::string>("bed_label");
    t.startOffset = o.optional<double>("start_offset");
    t.trimStart = o.optional<double>("trim_start");
    t.clipLen = o.optional<double>("clip_len");
    t.fadeIn = o.optional<double>("fade_in");
    t.fadeOut = o.optional<double>("fade_out");
    t.fadeInCurve = o.optional<std::string>("fade_in_curve");
    t.fadeOutCurve = o.optional<std::string>("fade_out_curve");
    t.muted = o.optional<bool>("muted");
    t.enabled = o.optional<bool>("enabled");
    return t;
  }
};

template <>
struct StrictValue<TALVENDistanceAttenuation> {
  static TALVENDistanceAttenuation decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<std::string>("model"), o.required<float>("reference_distance"),
            o.required<float>("maximum_distance"), o.required<float>("rolloff_factor")};
  }
};

template <>
struct StrictValue<TALVENAirAbsorption> {
  static TALVENAirAbsorption decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<bool>("enabled"), o.optional<float>("coefficient")};
  }
};

template <>
struct StrictValue<TALVENEnvironment> {
  static TALVENEnvironment decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<std::string>("reverb_preset"), o.required<float>("reverb_mix"),
            o.optional<TALVENDistanceAttenuation>("distance_attenuation"),
            o.optional<TALVENAirAbsorption>("air_absorption")};
  }
};

template <>
struct StrictValue<TALVENPlayback> {
  static TALVENPlayback decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.optional<double>("fade_in"),       o.optional<double>("fade_out"),
            o.optional<std::string>("fade_type"), o.optional<double>("intro_dj_fade"),
            o.optional<double>("outro_dj_fade"), o.optional<bool>("loop_enabled"),
            o.optional<double>("loop_crossfade")};
  }
};

template <>
struct StrictValue<TALVENCrossfade> {
  static TALVENCrossfade decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<bool>("enabled"), o.optional<double>("fade_duration"), o.optional<bool>("bpm_match"),
            o.optional<float>("tempo_flexibility"), o.optional<float>("pitch_tolerance")};
  }
};

template <>
struct StrictValue<TALVENGenre> {
  static TALVENGenre decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<std::string>("primary"), o.optional<std::vector<std::string>>("secondary"),
            o.optional<std::string>("mood"), o.optional<int64_t>("energy_level"),
            o.optional<std::vector<int64_t>>("intensity_curve")};
  }
};

template <>
struct StrictValue<TALVENAutoVariation> {
  static TALVENAutoVariation decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<bool>("enabled"), o.optional<float>("spatial_variance"),
            o.optional<float>("volume_variance"), o.optional<float>("timing_variance"),
            o.optional<float>("layer_probability")};
  }
};

template <>
struct StrictValue<TALVENLayer> {
  static TALVENLayer decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.optional<std::string>("filename"), o.optional<float>("max_volume"),
            o.optional<std::string>("position"), o.optional<float>("probability"),
            o.optional<double>("fade_in"),       o.optional<double>("fade_out"),
            o.optional<std::string>("time_restriction")};
  }
};

template <>
struct StrictValue<TALVENRemix> {
  static TALVENRemix decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<bool>("enabled"), o.optional<TALVENGenre>("genre"),
            o.optional<TALVENAutoVariation>("auto_variation"),
            o.optional<std::map<std::string, TALVENLayer>>("compatible_layers")};
  }
};

template <>
struct StrictValue<TALVENSparseSegment> {
  static TALVENSparseSegment decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<std::string>("id"),          o.required<std::string>("filename"),
            o.required<int64_t>("start_sample"),    o.required<int64_t>("length_samples"),
            o.required<double>("start_time"),       o.required<double>("duration")};
  }
};

template <>
struct StrictValue<TALVENSparseTrack> {
  static TALVENSparseTrack decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<std::string>("track_id"), o.required<std::vector<TALVENSparseSegment>>("segments")};
  }
};

template <>
struct StrictValue<TALVENSparseConfig> {
  static TALVENSparseConfig decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<bool>("enabled"), o.optional<std::vector<TALVENSparseTrack>>("segments")};
  }
};

template <>
struct StrictValue<TALVENSpatial> {
  static TALVENSpatial decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<std::string>("version"),
            o.required<std::vector<TALVENTrack>>("tracks"),
            o.required<std::vector<TALVENMovement>>("movements"),
            o.required<TALVENEnvironment>("environment"),
            o.optional<TALVENPlayback>("playback"),
            o.optional<TALVENCrossfade>("crossfade"),
            o.optional<TALVENRemix>("remix"),
            o.optional<TALVENSparseConfig>("sparse_segments")};
  }
};

TALVENSpatial decodeSpatial(std::string_view bytes) {
  const JsonPath root("spatial.json");
  return StrictValue<TALVENSpatial>::decode(parseStrictDocument(bytes, root), root);
}

std::vector<TALVENMovement> decodeMovements(std::string_view bytes) {
  const JsonPath root("movements");
  return StrictValue<std::vector<TALVENMovement>>::decode(parseStrictDocument(bytes, root), root);
}
