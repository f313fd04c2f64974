#include "core/json_lenient.h"

#include "core/json_input.h"

namespace {

const nlohmann::json* find(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::optional<double> lenientNumberValue(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  return std::nullopt;
}

std::optional<double> lenientNumber(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = find(object, key);
  return v ? lenientNumberValue(*v) : std::nullopt;
}

std::optional<bool> lenientBool(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = find(object, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) {
    const double d = v->get<double>();
    if (d == 0.0) return false;
    if (d == 1.0) return true;
  }
  return std::nullopt;
}

std::optional<std::string> lenientText(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = find(object, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

const nlohmann::json* lenientObject(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = find(object, key);
  return v && v->is_object() ? v : nullptr;
}

const nlohmann::json* lenientArray(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = find(object, key);
  return v && v->is_array() ? v : nullptr;
}

std::optional<nlohmann::json> parseLenientObject(std::string_view bytes) {
  std::optional<nlohmann::json> value = parseJsonInput(bytes);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}
