#pragma once
// Lenient reading of the editing project's JSON files: a value of the wrong JSON
// type counts as absent, so the caller's default applies and one odd key never
// stops a project from opening. Numbers accept any JSON number (a truth value
// counts as 1 or 0); truth values accept true and false and the numbers 0 and 1;
// texts accept only JSON strings. A container that is not an object has no keys.
// Plain C++; any thread but the render thread.
#include <nlohmann/json.hpp>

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

// The bytes of a JSON file as an object; none when they are not valid JSON (as
// parseJsonInput reads it) or the top level is not an object.
std::optional<nlohmann::json> parseLenientObject(std::string_view bytes);
