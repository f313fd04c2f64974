#include "core/manifest.h"

#include "core/json_strict.h"

using nlohmann::json;

template <>
struct StrictValue<TALVENPackage> {
  static TALVENPackage decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    TALVENPackage p;
    p.id = o.optional<std::string>("id");
    p.title = o.required<std::string>("title");
    p.author = o.optional<std::string>("author");
    p.description = o.optional<std::string>("description");
    p.duration = o.required<double>("duration");
    p.category = o.optional<std::string>("category");
    p.tags = o.optional<std::vector<std::string>>("tags");
    p.license = o.optional<std::string>("license");
    p.coverImage = o.optional<std::string>("cover_image");
    p.coverURL = o.optional<std::string>("cover_url");
    return p;
  }
};

template <>
struct StrictValue<TALVENAudioInfo> {
  static TALVENAudioInfo decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<std::string>("codec"),           o.optional<int64_t>("bitrate_kbps"),
            o.optional<int64_t>("sample_rate"),         o.optional<int64_t>("channels_per_track"),
            o.required<int64_t>("total_tracks"),        o.optional<bool>("sparse_segments")};
  }
};

template <>
struct StrictValue<TALVENCompatibility> {
  static TALVENCompatibility decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.optional<std::string>("min_talven_version"), o.optional<bool>("binaural_fallback"),
            o.optional<std::vector<std::string>>("fallback_tracks"), o.optional<bool>("spatial_required")};
  }
};

template <>
struct StrictValue<TALVENChecksum> {
  static TALVENChecksum decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.optional<std::string>("algorithm"), o.optional<std::string>("spatial_json"),
            o.optional<std::map<std::string, std::string>>("tracks")};
  }
};

template <>
struct StrictValue<TALVENManifest> {
  static TALVENManifest decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.optional<std::string>("tlv_version"),
            o.optional<std::string>("created"),
            o.optional<std::string>("generator"),
            o.required<TALVENPackage>("package"),
            o.required<TALVENAudioInfo>("audio"),
            o.optional<TALVENCompatibility>("compatibility"),
            o.optional<TALVENChecksum>("checksum")};
  }
};

TALVENManifest decodeManifest(std::string_view bytes) {
  const JsonPath root("manifest.json");
  return StrictValue<TALVENManifest>::decode(parseStrictDocument(bytes, root), root);
}
