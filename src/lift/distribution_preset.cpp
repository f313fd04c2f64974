/*
 * Turns a distribution preset into its JSON file text and back. Decoding goes through the strict
 * reader, which calls the zone decoder below for the values of "zones"; a decoding error from it
 * ends as nullopt. Encoding builds the JSON tree by hand so that each float passes through
 * fileNumber, then prints it.
 */
#include "lift/distribution_preset.h"

#include "core/json_strict.h"
#include "core/number_text.h"

#include <cmath>

using nlohmann::json;

template <>
struct StrictValue<TLVDistZone> {
  static TLVDistZone decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    return {o.required<std::vector<float>>("center"), o.required<float>("radius"), o.required<float>("span"),
            o.required<std::string>("fan")};
  }
};

namespace {

// A float as the shortest text that reads back as the same float; a whole
// number without a fraction, as any pretty-printer of the file would write it.
json fileNumber(float value) {
  // The 1e15 bound keeps the cast well inside int64_t's range, and the finite test comes first
  // because casting an infinity or NaN would be undefined. So 120.0f is written as 120, while 0.3f
  // goes on to the shortest-text path.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15f)
    return static_cast<int64_t>(value);
  return shortestWidened(value);
}

}  // namespace

std::optional<TLVDistributionPreset> decodeDistributionPreset(std::string_view bytes) {
  try {
    const JsonPath root("distribution");
    const json document = parseStrictDocument(bytes, root);
    const StrictObject o(document, root);
    return TLVDistributionPreset{o.required<std::string>("schema"), o.required<std::string>("id"),
                                 o.required<std::string>("name"),   o.required<std::string>("space"),
                                 o.required<bool>("bassLock"),
                                 o.required<std::map<std::string, TLVDistZone>>("zones")};
  } catch (const TALVENDecodingError&) {
    // Just the strict reader's own error becomes nullopt; another exception, such as a failed
    // allocation, passes through to the caller.
    return std::nullopt;
  }
}

std::optional<std::string> encodeDistributionPreset(const TLVDistributionPreset& preset) {
  // Starts as an object so that a preset without zones is written with {} and not null.
  json zones = json::object();
  for (const auto& [name, zone] : preset.zones) {
    json center = json::array();
    for (const float c : zone.center) center.push_back(fileNumber(c));
    zones[name] = {{"center", std::move(center)},
                   {"radius", fileNumber(zone.radius)},
                   {"span", fileNumber(zone.span)},
                   {"fan", zone.fan}};
  }
  // nlohmann's objects are ordered maps: every member list comes out sorted.
  const json file{{"schema", preset.schema}, {"id", preset.id},           {"name", preset.name},
                  {"space", preset.space},   {"bassLock", preset.bassLock}, {"zones", std::move(zones)}};
  try {
    // dump throws type_error when a string is not valid UTF-8, which becomes nullopt here.
    return file.dump(2);
  } catch (const json::type_error&) {
    return std::nullopt;
  }
}
