#include "tools/reference/profile_editor_rules.h"

#include "core/number_text.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kOpenTopHz = 20000;
constexpr std::string_view kFileIDRefused = "/\\:*?\"<>|\n\t";

// A band edge as a whole number of Hz, or "?" for one no 64-bit integer holds.
std::string edgeNumber(double hz) {
  const double whole = std::trunc(hz);
  // 2^63 itself is out of range; every double below it converts exactly.
  if (!std::isfinite(whole) || whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return "?";
  return formatC("%lld", static_cast<long long>(whole));
}

}  // namespace

std::string uniqueCopyID(const std::string& base, const std::vector<std::string>& ids) {
  const auto taken = [&ids](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  std::string candidate = base + "_copy";
  for (int n = 2; taken(candidate); ++n) candidate = base + "_copy" + std::to_string(n);
  return candidate;
}

std::string profileFileID(const std::string& id) {
  // Ids are UTF-8: every letter with a lower case takes it ("Ä" too).
  std::string result = QString::fromStdString(id).toLower().toStdString();
  for (char& c : result)
    if (kFileIDRefused.find(c) != std::string_view::npos) c = '-';
  const size_t first = result.find_first_not_of(" .");
  result = first == std::string::npos ? std::string() : result.substr(first);
  result.erase(result.find_last_not_of(' ') + 1);
  if (result.empty()) result = "unnamed";
  std::replace(result.begin(), result.end(), ' ', '_');
  return result;
}

std::string bandEdgeText(double lo, double hi) {
  if (hi >= kOpenTopHz) return edgeNumber(lo) + "+ Hz";
  return edgeNumber(lo) + "\u2013" + edgeNumber(hi) + " Hz";
}

std::optional<int> steppedContrast(int value, int delta) {
  // A stored value beyond an end (from a file) moves only inward.
  if ((delta > 0 && value >= kContrastHighest) || (delta < 0 && value <= kContrastLowest)) return std::nullopt;
  const int next = std::clamp(value + delta, kContrastLowest, kContrastHighest);
  if (next == value) return std::nullopt;
  return next;
}

std::string bandTolText(float tol) { return formatC("\u00B1%.1f dB", static_cast<double>(tol)); }

std::string sliderFieldText(const ProfileSliderField& field, const TLVRefProfile& profile) {
  return formatC(field.format, field.read(profile));
}
