#pragma once
// The texts the value fields show and read: numbers with a point as the
// decimal separator whatever the user's locale, and minutes:seconds:frames
// times. Plain functions; main thread or any other.
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

class QLocale;

// A number typed by the user, read in the C locale: an optional sign and a
// decimal or hexadecimal floating-point text. The whole text must be consumed;
// an empty text, one that begins with white space or NUL, and one that reads
// as infinite, not-a-number or beyond the float range ("1e39") give none, so
// that no field ever stores a value its files cannot hold. Every number field
// reads through these.
std::optional<float> readTypedFloat(const QString& text);
std::optional<double> readTypedDouble(const QString& text);
// The same for a field that shows its number in a locale: white space around
// the text is dropped, and the locale's decimal mark or "," reads as ".", the
// locale's minus sign as "-" (so "1,5" and "1.5" both read as 1.5). Group
// separators are not taken: "1.000,5" does not read.
std::optional<float> readTypedFloat(const QString& text, const QLocale& locale);
std::optional<double> readTypedDouble(const QString& text, const QLocale& locale);

// Number characters ("-12.5e-07") as a locale writes them: its decimal mark
// and minus sign.
QString localeNumberText(std::string_view digits, const QLocale& locale);
// The number text a field of fixed width shows: `shortest` (the value's own
// digits in the locale) when `fits` takes it; else the value rounded to fewer
// decimals, one fewer at a time, while a digit of the value is left; else in
// exponent form with fewer significant digits; the one-digit exponent form
// when nothing fits. Never a text that the field would cut at an edge.
QString fittedNumberText(double value, const QString& shortest, const QLocale& locale,
                         const std::function<bool(const QString&)>& fits);

// "%.<decimals>f" of the value, with a point.
QString fixedValueText(double value, int decimals);

// "MM:SS:FF": whole minutes (not wrapped into hours), the remaining seconds and
// the frames of the part below one second at fps, each cut toward zero and at
// least two digits. A time or rate that is not finite, or too large for whole
// numbers, shows "00:00:00".
QString timeText(double seconds, double fps);

// The seconds of a typed time: pieces split at ":" (empty ones dropped), each
// read as readTypedDouble reads (0 when it does not), minutes × 60 + seconds +
// frames / fps (fps 1 when it is not above 1); none with fewer than two pieces.
std::optional<double> readTypedTime(const QString& text, double fps);
