#pragma once
// Lenient reading of JSON files written by this system: a value of the wrong
// JSON type counts as absent, so the caller's default applies and one odd key
// never stops a file from opening. A container that is not an object has no
// keys. Plain C++; any thread but the render thread.
//
// Two readings of numbers and truth values:
// - lenient: numbers accept any JSON number (a truth value counts as 1 or 0);
//   truth values accept true and false and the numbers 0 and 1;
// - typed (the editing project's files): a number only from a JSON number that
//   fits the field it lands in, a truth value only from true and false.
// Texts accept only JSON strings in both.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::optional<double> lenientNumber(const nlohmann::json& object, std::string_view key);
std::optional<bool> lenientBool(const nlohmann::json& object, std::string_view key);
std::optional<std::string> lenientText(const nlohmann::json& object, std::string_view key);

// The value under key when it is an object, else nullptr.
const nlohmann::json* lenientObject(const nlohmann::json& object, std::string_view key);
// The value under key when it is an array, else nullptr.
const nlohmann::json* lenientArray(const nlohmann::json& object, std::string_view key);

// The value a JSON number or truth value stands for; none for anything else.
std::optional<double> lenientNumberValue(const nlohmann::json& value);

// Typed values: a finite JSON number as a double; as a float when it lies
// within the float range (then rounded to the nearest float); as a whole number
// when it has no fraction and fits 64 bits; true and false as a truth value.
std::optional<double> typedDoubleValue(const nlohmann::json& value);
std::optional<float> typedFloatValue(const nlohmann::json& value);
std::optional<int64_t> typedWholeValue(const nlohmann::json& value);
// The same for the value under key of an object.
std::optional<double> typedDouble(const nlohmann::json& object, std::string_view key);
std::optional<float> typedFloat(const nlohmann::json& object, std::string_view key);
std::optional<int64_t> typedWhole(const nlohmann::json& object, std::string_view key);
std::optional<bool> typedBool(const nlohmann::json& object, std::string_view key);

// The bytes of a JSON file as an object; none when they are not valid JSON (as
// parseJsonInput reads it) or the top level is not an object.
std::optional<nlohmann::json> parseLenientObject(std::string_view bytes);
