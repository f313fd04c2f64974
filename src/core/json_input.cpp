/*
 * Counts open brackets in one pass without recursion, so a document nested too deep is turned away
 * before the recursive structures of a parsed value exist.
 */
#include "core/json_input.h"

bool jsonNestingWithinLimit(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // 256 open brackets pass; the 257th ends the scan.
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == ']' || c == '}') {
      // A stray closing bracket may take the depth below zero; the parser rejects such a text.
      --depth;
    }
  }
  return true;
}

std::optional<nlohmann::json> parseJsonInput(std::string_view text) {
  if (!jsonNestingWithinLimit(text)) return std::nullopt;
  // Without exceptions a syntax error and a number overflow both give a discarded value.
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}
