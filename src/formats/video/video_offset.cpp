/*
 * Turns a typed timecode into seconds: the text is trimmed, its sign taken off, the rest split at
 * the colons and the four numbers weighted and added.
 */
#include "formats/video/video_offset.h"

#include <charconv>
#include <vector>

namespace {

// A decimal number in the C locale, 0 when the piece is not one as a whole.
double pieceValue(std::string_view piece) {
  double value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Parsing stops at the first unusable character, so "12a" ends early and counts as 0.
  return error == std::errc() && end == piece.data() + piece.size() ? value : 0;
}

std::string_view offsetTrimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

double videoOffsetSeconds(std::string_view text, double fps) {
  text = offsetTrimmed(text);
  // Written as a negation so that a NaN rate gives 0 too.
  if (text.empty() || !(fps > 0)) return 0;
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::vector<double> pieces;
  for (size_t from = 0; from <= text.size();) {
    size_t colon = text.find(':', from);
    if (colon == std::string_view::npos) colon = text.size();
    if (colon > from) pieces.push_back(pieceValue(text.substr(from, colon - from)));
    from = colon + 1;
  }
  if (pieces.size() != 4) return 0;
  // "-00:01:02:12" at 24 fps: 2 + (0 + 60) + 12 / 24 = 62.5, returned as -62.5.
  const double seconds = pieces[2] + (pieces[0] * 3600 + pieces[1] * 60) + pieces[3] / fps;
  return negative ? -seconds : seconds;
}
