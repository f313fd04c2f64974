/*
 * Converts a pattern variant to its JSON record and back. Both directions spell out the same ten
 * keys, so a key renamed in one must be renamed in the other.
 */
#include "project/pattern_def.h"

#include "core/json_strict.h"
#include "core/package_project_form.h"

#include <nlohmann/json.hpp>

TLVPatternDef decodePatternDef(const nlohmann::json& object) {
  const JsonPath root("pattern definition");
  const StrictObject o(object, root);
  // The braces fill the struct by position, so this order must follow its members; two floats
  // swapped would still compile.
  return {o.required<std::string>("id"), o.required<std::string>("base"), o.required<double>("beats"),
          o.required<float>("radius"),   o.required<float>("height"),     o.required<float>("dir"),
          o.required<float>("a"),        o.required<float>("b"),          o.required<float>("offX"),
          o.required<float>("offZ")};
}

nlohmann::json encodePatternDef(const TLVPatternDef& def) {
  return {{"id", def.id},
          {"base", def.base},
          {"beats", def.beats},
          {"radius", talvenJsonFloat(def.radius)},
          {"height", talvenJsonFloat(def.height)},
          {"dir", talvenJsonFloat(def.dir)},
          {"a", talvenJsonFloat(def.a)},
          {"b", talvenJsonFloat(def.b)},
          {"offX", talvenJsonFloat(def.offX)},
          {"offZ", talvenJsonFloat(def.offZ)}};
}
