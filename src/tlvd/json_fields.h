#pragma once
// Typed reads of package JSON where a value of another JSON type counts as
// missing: integers are JSON integers within the signed 64-bit range, numbers
// any JSON number (never a truth value), texts JSON strings.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tlvd {

inline std::optional<int64_t> integerValue(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  return std::nullopt;
}

inline std::optional<double> numberValue(const nlohmann::json& v) {
  if (v.is_number()) return v.get<double>();
  return std::nullopt;
}

inline const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

inline int64_t integerOr(const nlohmann::json& object, std::string_view key, int64_t fallback) {
  const nlohmann::json* v = member(object, key);
  return v ? integerValue(*v).value_or(fallback) : fallback;
}

inline double numberOr(const nlohmann::json& object, std::string_view key, double fallback) {
  const nlohmann::json* v = member(object, key);
  return v ? numberValue(*v).value_or(fallback) : fallback;
}

inline std::optional<std::string> textOf(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = member(object, key);
  if (v && v->is_string()) return v->get<std::string>();
  return std::nullopt;
}

// The member when it is an array whose every element is an object.
inline const nlohmann::json* arrayOfObjects(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = member(object, key);
  if (!v || !v->is_array()) return nullptr;
  for (const nlohmann::json& e : *v)
    if (!e.is_object()) return nullptr;
  return v;
}

}  // namespace tlvd
