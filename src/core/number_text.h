#pragma once
// Numbers as files and log lines show them: always with a point as the decimal
// separator, whatever locale the process runs under (Qt takes the user's locale
// at start-up, and printf-style formatting and strtod follow it). Any thread but
// the render thread.
#include <string>

// "6.0", "0.9952623", "1e-05", "1e+05": a whole value written without an
// exponent keeps one decimal zero; "nan", "inf" and "-inf" for values that are
// not finite. The float form is the shortest text of the float itself, not of
// its double.
std::string talvenShortestText(double value);
std::string talvenShortestText(float value);

// printf-style formatting in the C locale.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `value` rounded to `decimals` decimal places, halves away from zero: the double
// nearest to that decimal, so JSON shows 6.3 rather than 6.300000000000001.
double roundToDecimals(double value, int decimals);

// The value as the printf-style `format` shows it ("%.2f": 187.46 → "187.46"),
// read back as a number; 0 when the text is no finite number (JSON holds none
// other). Reports that carry their numbers at a fixed count of decimals.
double numberAsShown(double value, const char* format);

// The float widened to the double that its shortest decimal text names: 0.3
// rather than 0.30000001192092896, so that JSON shows what the float holds.
double shortestWidened(float value);
