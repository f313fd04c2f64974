#include "analysis/json_text.h"

#include <cmath>

namespace {

bool allNumbersFinite(const nlohmann::json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured())
    for (const auto& item : value)
      if (!allNumbersFinite(item)) return false;
  return true;
}

}  // namespace

std::optional<std::string> sortedPrettyJSON(const nlohmann::json& value) {
  if (!allNumbersFinite(value)) return std::nullopt;
  try {
    return value.dump(2);  // nlohmann::json keeps object keys sorted
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // invalid UTF-8
  }
}
