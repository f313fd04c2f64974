#pragma once
// JSON text as the system's report and profile files hold it: pretty-printed
// with two spaces, the keys of every object in ascending order. Any thread.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// Nothing when the value cannot be JSON text: a NaN or infinite number (which
// would silently turn into null). A text (key or value) that is not UTF-8, as
// a Linux file name may be, is written escaped (escapedUTF8), so a report that
// names such a file is still written.
std::optional<std::string> sortedPrettyJSON(const nlohmann::json& value);
