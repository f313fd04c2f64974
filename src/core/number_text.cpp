#include "core/number_text.h"

#include <charconv>
#include <cmath>

namespace {

template <typename T>
std::string shortest(T value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string s(text, end);
  if (std::isfinite(value) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

std::string talvenShortestText(double value) { return shortest(value); }
std::string talvenShortestText(float value) { return shortest(value); }
