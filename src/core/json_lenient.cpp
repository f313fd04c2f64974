/*
 * Looks up keys in parsed JSON and converts the values found, answering none or nullptr where
 * something does not fit. The keyed readers all go through find(), so a missing key and a
 * container that is not an object look the same to the caller. The typed number readers hand their
 * converter to typedAt(). Pointers from lenientObject and lenientArray lead into the caller's
 * document and hold only while it lives unchanged.
 */
#include "core/json_lenient.h"

#include "core/json_input.h"

#include <cmath>
#include <limits>

namespace {

// A key holding JSON null counts as found here; the type tests of the readers then turn it into
// absent.
const nlohmann::json* find(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// T follows from the converter passed in: typedFloatValue makes it float.
template <typename T>
std::optional<T> typedAt(const nlohmann::json& object, std::string_view key,
                         std::optional<T> (*convert)(const nlohmann::json&)) {
  const nlohmann::json* v = find(object, key);
  return v ? convert(*v) : std::nullopt;
}

}  // namespace

// Whole numbers beyond 2^53 may be rounded to the nearest double.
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
    // 1 and 1.0 both give true; 2 or 0.5 gives none instead of counting as true.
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

std::optional<double> typedDoubleValue(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  const double d = value.get<double>();
  // Parsed text holds no infinity, but a value built in memory can.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// 1e39 lies above the largest float (about 3.4e38) and gives none; 1e-50 passes and becomes 0.
std::optional<float> typedFloatValue(const nlohmann::json& value) {
  const std::optional<double> d = typedDoubleValue(value);
  // Converting a double beyond the float range is undefined, not infinite.
  if (!d || std::fabs(*d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(*d);
}

std::optional<int64_t> typedWholeValue(const nlohmann::json& value) {
  // Must come before the is_number_integer() test, which is true for unsigned values as well: 2^63
  // would pass there and wrap to a negative number.
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  // Fractional notation is accepted when the value is whole: 3.0 gives 3, 3.5 gives none. Values
  // that are not numbers also end here with none.
  const std::optional<double> d = typedDoubleValue(value);
  // 2^63 is the first double outside int64_t; -2^63 is the last inside.
  if (!d || std::trunc(*d) != *d || *d < -9223372036854775808.0 || *d >= 9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(*d);
}

std::optional<double> typedDouble(const nlohmann::json& object, std::string_view key) {
  return typedAt(object, key, typedDoubleValue);
}

std::optional<float> typedFloat(const nlohmann::json& object, std::string_view key) {
  return typedAt(object, key, typedFloatValue);
}

std::optional<int64_t> typedWhole(const nlohmann::json& object, std::string_view key) {
  return typedAt(object, key, typedWholeValue);
}

std::optional<bool> typedBool(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = find(object, key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<nlohmann::json> parseLenientObject(std::string_view bytes) {
  std::optional<nlohmann::json> value = parseJsonInput(bytes);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}
