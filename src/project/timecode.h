#pragma once
// Times shown and typed as timecode: "hh:mm:ss.mmm  ffF" and SMPTE
// "hh:mm:ss:ff", and the reading of both. The project's frame rate and SMPTE
// start are cached here so the formatters, the ruler and the transport can shift
// a time by the start without reaching the project. Main thread.
#include <optional>
#include <string>
#include <string_view>

// The frame rate and the SMPTE start (seconds) as the edited project last cached
// them; written only by its timecode refresh.
inline double timecodeFPS = 25.0;
inline double timecodeStartOffset = 3600.0;

// "%02d:%02d:%02d.%03d  %02dF": milliseconds rounded half away from zero, hours
// not wrapped, frames the truncated fps share of the second (fps at least 1).
// shift adds timecodeStartOffset; a negative time counts as 0. A time or rate
// that is not finite, or too large for whole-number fields, formats as time 0.
std::string formatTimecode(bool shift, double seconds, double fps);

// "%02d:%02d:%02d:%02d" at the rate max(fps, 1) rounded to whole frames (29.97
// gives 30), the time rounded to the nearest frame. Shift, negative and
// unrepresentable times as formatTimecode.
std::string formatSMPTE(bool shift, double seconds, double fps);

// Seconds of a typed time: trimmed, "," read as ".", only the text before the
// first blank; one to three ":"-separated pieces read as h:m:s in base 60
// (fractions allowed), a fourth piece as frames at max(fps, 1). Each piece is a
// whole typed number (core/typed_number.h). None for an empty text, more than
// four pieces or a piece that does not read (infinite, not a number or beyond
// the float range included); a negative result is 0.
std::optional<double> parseTimecode(std::string_view text, double fps);
