#pragma once
// The audio offset of a video export, typed as a timecode "hh:mm:ss:ff" with an
// optional leading "-", in seconds at a frame rate. Plain function; any thread.
#include <string_view>

// s + h·3600 + m·60 + f/fps of exactly four pieces (each a decimal number read
// in the C locale, a piece that is none counting 0), negated for a leading "-";
// 0 for an empty text, a rate of 0 or less, or any other number of pieces.
// Blanks around the text are ignored, empty pieces left out.
double videoOffsetSeconds(std::string_view text, double fps);
