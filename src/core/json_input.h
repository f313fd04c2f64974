#pragma once
// JSON text that comes from outside (package, project, preset, cache and
// settings files): parsed without letting the document choose how deep the
// parser and every later copy recurse, or what a number overflows to. Plain
// C++; any thread but the render thread.
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// The deepest nesting of arrays and objects accepted; deeper documents are malformed.
inline constexpr int kMaxJsonDepth = 256;

// True when no array or object in the text lies deeper than kMaxJsonDepth
// (the top level counts as depth 1). Looks only at brackets outside strings.
bool jsonNestingWithinLimit(std::string_view text);

// The document, or none when the text is not valid JSON, nests deeper than the
// limit, or holds a number outside the range of a double (1e400).
std::optional<nlohmann::json> parseJsonInput(std::string_view text);
