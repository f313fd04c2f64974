#pragma once
// A number typed by the user into a field (or a time field's piece), read the
// same way whatever the process locale: an optional sign and a decimal or
// hexadecimal floating-point text with "." as the decimal point. Plain C++;
// any thread but the render thread.
#include <optional>
#include <string_view>

// None for an empty text, one that begins with white space or is not consumed
// whole (an embedded NUL included), and for a value no field may store: "inf",
// "nan" and every number beyond the largest float (such as "1e39"), which the
// files the values land in cannot hold.
std::optional<double> readTypedNumber(std::string_view text);
