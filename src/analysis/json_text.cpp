#include "analysis/json_text.h"

#include "core/utf8_text.h"

#include <cmath>

namespace {

bool allNumbersFinite(const nlohmann::json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured())
    for (const auto& item : value)
      if (!allNumbersFinite(item)) return false;
  return true;
}

bool allTextUTF8(const nlohmann::json& value) {
  if (value.is_string()) return isValidUTF8(value.get_ref<const std::string&>());
  if (value.is_object())
    for (const auto& [key, item] : value.items())
      if (!isValidUTF8(key) || !allTextUTF8(item)) return false;
  if (value.is_array())
    for (const auto& item : value)
      if (!allTextUTF8(item)) return false;
  return true;
}

nlohmann::json withTextEscaped(const nlohmann::json& value) {
  if (value.is_string()) return escapedUTF8(value.get_ref<const std::string&>());
  if (value.is_object()) {
    nlohmann::json copy = nlohmann::json::object();
    for (const auto& [key, item] : value.items()) copy[escapedUTF8(key)] = withTextEscaped(item);
    return copy;
  }
  if (value.is_array()) {
    nlohmann::json copy = nlohmann::json::array();
    for (const auto& item : value) copy.push_back(withTextEscaped(item));
    return copy;
  }
  return value;
}

}  // namespace

std::optional<std::string> sortedPrettyJSON(const nlohmann::json& value) {
  if (!allNumbersFinite(value)) return std::nullopt;
  // nlohmann::json keeps object keys sorted.
  return allTextUTF8(value) ? value.dump(2) : withTextEscaped(value).dump(2);
}
