#include "transport/video_timecode.h"

#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A whole decimal number with an optional sign; 0 for anything else. Kept
// within ±10⁹ so that the start's frame count cannot overflow.
int64_t wholePiece(std::string_view piece) {
  if (piece.size() > 1 && piece.front() == '+' && piece[1] != '-') piece.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return 0;
  return std::clamp<int64_t>(value, -1'000'000'000, 1'000'000'000);
}

int64_t startFrames(std::string_view text, int64_t n) {
  std::vector<int64_t> pieces;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t colon = std::min(text.find(':', from), text.size());
    if (colon > from) pieces.push_back(wholePiece(text.substr(from, colon - from)));
    from = colon + 1;
  }
  if (pieces.size() != 4) return 0;
  return ((pieces[0] * 60 + pieces[1]) * 60 + pieces[2]) * n + pieces[3];
}

}  // namespace

std::string videoTimecode(double time_s, double fps, std::string_view startText) {
  // A rate that is not a number counts as the smallest, 1 frame per second.
  const double rounded = std::isnan(fps) ? 1.0 : std::round(std::clamp(fps, -1e6, 1e6));
  const int64_t n = rounded < 2.0 ? 1 : static_cast<int64_t>(rounded);
  // Times beyond a century of frames are not shown apart; clamp before converting.
  const double t = std::isnan(time_s) ? 0.0 : std::clamp(time_s, 0.0, 3.0e9);
  const int64_t total = std::max<int64_t>(startFrames(startText, n) + std::llround(t * static_cast<double>(n)), 0);
  const int64_t seconds = total / n;
  return formatC("%02d:%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60),
                 static_cast<int>(seconds % 60), static_cast<int>(total % n));
}

std::string videoOffsetText(double offset_s) { return formatC("%+.3f s", offset_s); }

std::string videoFpsText(double fps) { return formatC("%.3g fps", fps); }

double videoOffsetStep(double fps) { return fps >= 1.0 ? 1.0 / fps : 1.0; }
