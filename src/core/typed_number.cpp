#include "core/typed_number.h"

#include "core/c_locale.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

bool startsBlank(std::string_view text) {
  switch (text.front()) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r': case '\0': return true;
    default: return false;
  }
}

}  // namespace

std::optional<double> readTypedNumber(std::string_view text) {
  if (text.empty() || startsBlank(text)) return std::nullopt;
  const std::string bytes(text);  // strtod needs the NUL end
  char* end = nullptr;
  const double value = strtod_l(bytes.c_str(), &end, talvenCLocale());
  // An embedded NUL also stops the reader short of the end.
  if (end != bytes.c_str() + bytes.size()) return std::nullopt;
  if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max())) return std::nullopt;
  return value;
}
