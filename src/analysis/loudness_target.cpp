#include "analysis/loudness_target.h"

#include <cmath>

#include <functional>

const std::vector<TALVENLoudnessTarget>& TALVENLoudnessTarget::all() {
  static const std::vector<TALVENLoudnessTarget> targets{
      {"atmos", "Dolby Atmos / Apple Spatial", -18, -1, "Standard"},
      {"apple", "Apple Music", -16, -1, "Streaming"},
      {"youtube", "YouTube / IAMF (Eclipsa)", -14, -1, "Web"},
      {"ebu", "Broadcast (EBU R128)", -23, -1, "TV/Radio"},
  };
  return targets;
}

std::optional<TALVENLoudnessTarget> TALVENLoudnessTarget::byID(std::string_view id) {
  for (const TALVENLoudnessTarget& t : all())
    if (t.id == id) return t;
  return std::nullopt;
}

size_t std::hash<TALVENLoudnessTarget>::operator()(const TALVENLoudnessTarget& t) const noexcept {
  size_t h = 0;
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>{}(t.id));
  mix(std::hash<std::string>{}(t.name));
  mix(std::hash<float>{}(t.lufsTarget));
  mix(std::hash<float>{}(t.truePeakDB));
  mix(std::hash<std::string>{}(t.note));
  return h;
}

TALVENNeutralScene addingGain(const TALVENNeutralScene& scene, float gainDB) {
  TALVENNeutralScene copy = scene;
  for (TALVENNeutralElement& element : copy.elements) element.gainDB += gainDB;
  return copy;
}

std::string loudnessTargetLabel(const TALVENLoudnessTarget& target) {
  return target.name + " \u00B7 " + std::to_string(static_cast<long long>(std::trunc(target.lufsTarget))) + " LUFS";
}
