// The path dictionary: the JSON form of a path in path files, exported files
// and a track's "path" entry of spatial.json.
#include "core/json_lenient.h"
#include "core/number_text.h"
#include "project/path.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using nlohmann::json;

// A number read into a field: a JSON number or truth value (0 or 1) that is
// finite and fits the field's type; anything else keeps the default.
void readNumber(const json& object, const char* key, double& field) {
  const std::optional<double> v = lenientNumber(object, key);
  if (v && std::isfinite(*v)) field = *v;
}

void readNumber(const json& object, const char* key, float& field) {
  const std::optional<double> v = lenientNumber(object, key);
  if (v && std::isfinite(*v) && std::fabs(*v) <= std::numeric_limits<float>::max()) field = static_cast<float>(*v);
}

void readText(const json& object, const char* key, std::string& field) {
  if (std::optional<std::string> v = lenientText(object, key)) field = std::move(*v);
}

json nodeObject(const TALVENPathNode& n) {
  json o = {{"x", shortestWidened(n.x)},   {"y", shortestWidened(n.y)},       {"z", shortestWidened(n.z)},
            {"hold", n.hold},        {"travel", n.travel},        {"unit", n.unit},
            {"way", n.way},          {"ease", n.ease},            {"corner", n.corner}};
  if (n.way == "arc") {
    o["arc_radius"] = shortestWidened(n.arcRadius);
    o["arc_axis"] = n.arcAxis;
    o["arc_angle"] = shortestWidened(n.arcAngle);
    o["arc_flip"] = n.arcFlip;
  }
  if (n.corner == "round") o["corner_radius"] = shortestWidened(n.cornerRadius);
  if (n.corner != "sharp" && n.corner != "round") o["corner_amount"] = shortestWidened(n.cornerAmount);
  return o;
}

TALVENPathNode nodeFrom(const json& o) {
  TALVENPathNode n;  // fresh id and defaults; readers take every key they find
  readNumber(o, "x", n.x);
  readNumber(o, "y", n.y);
  readNumber(o, "z", n.z);
  readNumber(o, "hold", n.hold);
  readNumber(o, "travel", n.travel);
  readNumber(o, "arc_radius", n.arcRadius);
  readNumber(o, "arc_angle", n.arcAngle);
  readNumber(o, "corner_radius", n.cornerRadius);
  readNumber(o, "corner_amount", n.cornerAmount);
  readText(o, "unit", n.unit);
  readText(o, "way", n.way);
  readText(o, "ease", n.ease);
  readText(o, "arc_axis", n.arcAxis);
  readText(o, "corner", n.corner);
  if (const auto flip = o.find("arc_flip"); flip != o.end() && flip->is_boolean()) n.arcFlip = flip->get<bool>();
  return n;
}

}  // namespace

json TALVENPath::toDictionary(const std::string& name, bool loop, const Nodes& nodes) {
  json list = json::array();
  for (const TALVENPathNode& n : nodes) list.push_back(nodeObject(n));
  return {{"tlvpath", 1}, {"name", name}, {"loop", loop}, {"nodes", std::move(list)}};
}

std::optional<TALVENPath> TALVENPath::fromDictionary(const json& dictionary) {
  // The marker's value plays no part; its presence makes the object a path.
  if (!dictionary.is_object() || !dictionary.contains("tlvpath")) return std::nullopt;
  const json* list = lenientArray(dictionary, "nodes");
  if (list == nullptr || list->empty() || list->size() > maxNodes) return std::nullopt;
  for (const json& entry : *list)
    if (!entry.is_object()) return std::nullopt;

  TALVENPath path;
  path.name = lenientText(dictionary, "name").value_or("Path");
  if (const auto loop = dictionary.find("loop"); loop != dictionary.end() && loop->is_boolean())
    path.loop = loop->get<bool>();
  path.nodes.reserve(list->size());
  for (const json& entry : *list) path.nodes.push_back(nodeFrom(entry));
  return path;
}
