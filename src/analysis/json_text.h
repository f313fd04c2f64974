#pragma once
// JSON text as the system's report and profile files hold it: pretty-printed
// with two spaces, the keys of every object in ascending order. Any thread.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Nothing when the value cannot be JSON text: a NaN or infinite number (which
// would silently turn into null) or a text that is not UTF-8.
std::optional<std::string> sortedPrettyJSON(const nlohmann::json& value);
