/*
 * Maps a feature record to JSON and back. The encoder does not write `err`, so a record read back
 * has that field's default. Decoding fills a local record and hands it out only once every key has
 * passed.
 */
#include "stems/stem_features_json.h"

#include "core/json_strict.h"

#include <limits>

namespace {

// Read as 64 bits first, so that a number too large for int is refused, not narrowed: 3000000000
// is above 2147483647 and throws, which decodeStemFeatures turns into none.
int jsonWholeNumber(const StrictObject& o, std::string_view key) {
  const int64_t value = o.required<int64_t>(key);
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw TALVENDecodingError(std::string(key), "out of range");
  return static_cast<int>(value);
}

}  // namespace

nlohmann::ordered_json encodeStemFeatures(const TLVStemFeatures& f) {
  return {{"activity", f.activity}, {"rmsDB", f.rmsDB},           {"peakDB", f.peakDB},
          {"crestDB", f.crestDB},   {"centroidHz", f.centroidHz}, {"onsetRate", f.onsetRate},
          {"width", f.width},       {"relLoud", f.relLoud},       {"sampleRate", f.sampleRate},
          {"bitDepth", f.bitDepth}, {"channels", f.channels},     {"durationSec", f.durationSec}};
}

std::optional<TLVStemFeatures> decodeStemFeatures(const nlohmann::json& value) {
  const JsonPath at("features");
  // Only TALVENDecodingError becomes none here; an exception of another type leaves the function.
  try {
    const StrictObject o(value, at);
    TLVStemFeatures f;
    f.activity = o.required<float>("activity");
    f.rmsDB = o.required<float>("rmsDB");
    f.peakDB = o.required<float>("peakDB");
    f.crestDB = o.required<float>("crestDB");
    f.centroidHz = o.required<float>("centroidHz");
    f.onsetRate = o.required<float>("onsetRate");
    f.width = o.required<float>("width");
    f.relLoud = o.required<float>("relLoud");
    f.sampleRate = o.required<float>("sampleRate");
    f.bitDepth = jsonWholeNumber(o, "bitDepth");
    f.channels = jsonWholeNumber(o, "channels");
    f.durationSec = o.required<float>("durationSec");
    return f;
  } catch (const TALVENDecodingError&) {
    return std::nullopt;
  }
}
