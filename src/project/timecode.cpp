/*
 * Turns seconds into display text and typed text back into seconds. Both formatters shift the
 * time, raise it to at least 0 and check that it fits before any cast to a whole number. The
 * reader does not take the start offset off again, so text printed with the shift reads back with
 * the offset still in it.
 */
#include "project/timecode.h"

#include "core/typed_number.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Seconds and frame counts become 64-bit whole numbers below; beyond this they
// would not fit.
constexpr double wholeNumberLimit = 9.0e18;

// The rate a formatter works at: at least 1 frame per second.
double atLeastOne(double fps) { return fps >= 1 ? fps : 1; }

// The limit comes after the shift: -10 with an offset of 3600 gives 3590, not 3600. NaN fails the
// comparison and becomes 0.
double shifted(bool shift, double seconds) {
  const double t = shift ? seconds + timecodeStartOffset : seconds;
  return t > 0 ? t : 0;
}

// The buffer holds the longest result: five 64-bit numbers of up to 20 characters and their
// separators.
std::string printed(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// With keepEmpty, "1::2" gives three pieces, the middle one empty, so the count of fields stays
// true. Without it, runs of separators give nothing.
std::vector<std::string> split(std::string_view text, char separator, bool keepEmpty) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    const std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (keepEmpty || !piece.empty()) pieces.emplace_back(piece);
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

}  // namespace

std::string formatTimecode(bool shift, double seconds, double fps) {
  double t = shifted(shift, seconds);
  const double rate = atLeastOne(fps);
  // Infinity fails these comparisons, and casting it would be undefined. The fallback's own
  // arguments pass the check, so it calls itself only once.
  if (!(t * 1000 < wholeNumberLimit) || !(rate < wholeNumberLimit)) return formatTimecode(false, 0, 1);
  // The fields are split from one rounded count: 3661.5 s gives 3,661,500 ms, so 01:01:01.500,
  // with 12F at 25 fps.
  const auto ms = static_cast<int64_t>(std::round(t * 1000));
  const int64_t hours = ms / 3'600'000;
  const int64_t minutes = ms / 60'000 - hours * 60;
  const int64_t secs = ms / 1000 - (ms / 60'000) * 60;
  const int64_t millis = ms % 1000;
  const auto frames = static_cast<int64_t>(rate * (t - std::floor(t)));
  return printed("%02lld:%02lld:%02lld.%03lld  %02lldF", static_cast<long long>(hours), static_cast<long long>(minutes),
                 static_cast<long long>(secs), static_cast<long long>(millis), static_cast<long long>(frames));
}

std::string formatSMPTE(bool shift, double seconds, double fps) {
  const double rate = std::round(atLeastOne(fps));
  const double t = shifted(shift, seconds);
  if (!(t * rate < wholeNumberLimit) || !(rate < wholeNumberLimit)) return formatSMPTE(false, 0, 1);
  const auto perSecond = static_cast<int64_t>(rate);
  // Rounding to whole frames before the split lets a carry run upwards: 59.99 s at 25 fps is
  // 1499.75, so 1500 frames and 00:01:00:00.
  const auto total = static_cast<int64_t>(std::round(t * rate));
  const int64_t frames = total % perSecond;
  const int64_t s = total / perSecond;
  const int64_t hours = s / 3600;
  const int64_t minutes = s / 60 - hours * 60;
  const int64_t secs = s % 60;
  return printed("%02lld:%02lld:%02lld:%02lld", static_cast<long long>(hours), static_cast<long long>(minutes),
                 static_cast<long long>(secs), static_cast<long long>(frames));
}

std::optional<double> parseTimecode(std::string_view text, double fps) {
  const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  std::string normalised(text);
  for (char& c : normalised)
    if (c == ',') c = '.';

  // Taking only the first word lets formatTimecode's text be read: "00:00:01.500  12F" gives 1.5.
  const std::vector<std::string> words = split(normalised, ' ', false);
  if (words.empty()) return std::nullopt;
  std::vector<std::string> pieces = split(words.front(), ':', true);
  if (pieces.size() > 4) return std::nullopt;
  double frames = 0;
  if (pieces.size() == 4) {
    const std::optional<double> value = readTypedNumber(pieces.back());
    if (!value) return std::nullopt;
    frames = *value;
    pieces.pop_back();
  }
  // Each further piece multiplies the sum by 60: 1:02:03 runs through 1, 62 and 3723. A fourth
  // piece of 12 at 25 fps adds 0.48.
  double sum = 0;
  for (const std::string& piece : pieces) {
    const std::optional<double> value = readTypedNumber(piece);
    if (!value) return std::nullopt;
    sum = sum * 60 + *value;
  }
  const double result = frames / atLeastOne(fps) + sum;
  return result > 0 ? result : 0;  // a negative time reads as 0
}
