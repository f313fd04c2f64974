#pragma once
// The clip dialog's time texts in its two formats. "time": an absolute time as
// SMPTE timecode shifted by the project's SMPTE start, a duration as seconds
// with two decimals; "frames": whole frames (of the shifted time for an
// absolute time). Reading accepts any timecode the timecode reader takes, or a
// number (a "," counts as "."; fractional frames allowed); a result below 0 is
// 0. Plain functions, main thread (reads the cached SMPTE start).
#include <optional>
#include <string>
#include <string_view>

namespace timeline {

std::string clipTimeText(bool absolute, double seconds, std::string_view format, double fps);
std::optional<double> parseClipTime(std::string_view text, bool absolute, std::string_view format, double fps);
// A number as the dialog reads it: trimmed, "," read as ".", the whole rest a
// typed number (core/typed_number.h: no infinite, not-a-number or beyond-float value).
std::optional<double> readClipNumber(std::string_view text);

}  // namespace timeline
