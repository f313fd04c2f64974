#include "analysis/loudness_dictionary.h"

#include "core/number_text.h"

namespace {

nlohmann::json dictionaryOf(const TALVENLoudnessSet& set) {
  return loudnessDictionary(set.lufs, set.peak, set.tpeak, set.lra);
}

}  // namespace

nlohmann::json loudnessDictionary(float lufs, float peak, float tpeak, float lra) {
  nlohmann::json out = nlohmann::json::object();
  out["gate"] = "bs1770-4";
  const std::pair<const char*, float> values[] = {{"lufs", lufs}, {"peak", peak}, {"tpeak", tpeak}, {"lra", lra}};
  for (const auto& [key, value] : values)
    if (value > -998.0f) out[key] = roundToDecimals(value, 1);
  return out;
}

nlohmann::json loudnessMixesDictionary(const std::map<std::string, TALVENLoudnessSet>& results,
                                       const std::string& referenceMix) {
  if (results.empty()) return nlohmann::json::object();
  const auto reference = results.find(referenceMix);
  nlohmann::json out = reference != results.end() ? dictionaryOf(reference->second) : nlohmann::json::object();
  out["ref"] = referenceMix;
  nlohmann::json mixes = nlohmann::json::object();
  for (const auto& [name, set] : results) mixes[name] = dictionaryOf(set);
  out["mixes"] = mixes;
  return out;
}
