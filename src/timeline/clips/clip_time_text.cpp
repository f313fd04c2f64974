/*
 * Converts between seconds and the dialog's texts. For absolute times in frames the writer adds
 * timecodeStartOffset and the reader takes it off again: with an offset of 3600 s and 25 fps, 2 s
 * is written as 90050, and 90050 / 25 − 3600 reads back as 2.
 */
#include "timeline/clips/clip_time_text.h"

#include "core/number_text.h"
#include "core/typed_number.h"
#include "project/timecode.h"

#include <algorithm>
#include <cmath>

namespace timeline {

namespace {

// Whole frames, halves away from zero; a count too large for the text shows as 0.
std::string frameText(double frames) {
  const double rounded = std::round(frames);
  // The limit lies just below the largest long long (about 9.22e18), since casting a value outside
  // the range is undefined. NaN passes the size comparison, so it needs the finite test.
  if (!std::isfinite(rounded) || std::abs(rounded) > 9.0e18) return "0";
  return std::to_string(static_cast<long long>(rounded));
}

}  // namespace

std::optional<double> readClipNumber(std::string_view text) {
  std::string cleaned(text);
  std::ranges::replace(cleaned, ',', '.');
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const auto first = std::ranges::find_if_not(cleaned, blank);
  // base() of the reverse iterator points one past the last non-blank character, so " 1,5 " yields
  // "1.5".
  const auto last = std::find_if_not(cleaned.rbegin(), cleaned.rend(), blank).base();
  // Empty or all-blank text leaves first at the end and last at the beginning; returning here
  // keeps first from being dereferenced.
  if (first >= last) return std::nullopt;
  return readTypedNumber(std::string_view(&*first, static_cast<size_t>(last - first)));
}

std::string clipTimeText(bool absolute, double seconds, std::string_view format, double fps) {
  const double shifted = absolute ? timecodeStartOffset + seconds : seconds;
  if (format == "frames") return frameText(shifted * fps);
  return absolute ? formatSMPTE(true, seconds, fps) : formatC("%.2f", seconds);
}

std::optional<double> parseClipTime(std::string_view text, bool absolute, std::string_view format, double fps) {
  std::optional<double> value;
  if (format == "frames") {
    // The floor of 1 keeps a zero or negative rate from dividing by zero or turning the sign.
    if (const std::optional<double> frames = readClipNumber(text)) value = *frames / std::max(fps, 1.0);
  } else {
    value = parseTimecode(text, fps);
  }
  if (!value) return std::nullopt;
  if (absolute) *value -= timecodeStartOffset;
  // Clamped after the shift, so an absolute time typed before the project's start becomes 0 and
  // not a failure.
  return std::max(*value, 0.0);
}

}  // namespace timeline
