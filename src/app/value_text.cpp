/*
 * Converts numbers and times to the texts of the fields and back. All reading ends in the
 * one-argument readTypedDouble: the locale versions first rewrite the text with plain marks, and
 * readTypedTime passes it piece by piece. In the other direction, fittedNumberText makes plain
 * digits and lets localeNumberText put in the locale's marks.
 */
#include "app/value_text.h"

#include "core/number_text.h"
#include "core/typed_number.h"

#include <QLocale>
#include <QStringList>
#include <charconv>
#include <cmath>

namespace {

// Casting a double outside the range of long long is undefined, so timeText tests against this
// limit before it casts.
constexpr double kWholeLimit = 9.2e18;  // below the largest 64-bit integer

}  // namespace

std::optional<double> readTypedDouble(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return readTypedNumber(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

std::optional<float> readTypedFloat(const QString& text) {
  const std::optional<double> value = readTypedDouble(text);
  return value ? std::optional<float>(static_cast<float>(*value)) : std::nullopt;
}

std::optional<double> readTypedDouble(const QString& text, const QLocale& locale) {
  QString plain = text.trimmed();
  // In a locale with a decimal comma, "1,5" becomes "1.5", while "1.000,5" becomes "1.000.5",
  // whose second point keeps it from reading.
  plain.replace(locale.decimalPoint(), QStringLiteral("."));
  plain.replace(QLatin1Char(','), QLatin1Char('.'));
  // Some locales write a minus sign other than the ASCII hyphen, which the C-locale reader would
  // not take.
  plain.replace(locale.negativeSign(), QStringLiteral("-"));
  return readTypedDouble(plain);
}

std::optional<float> readTypedFloat(const QString& text, const QLocale& locale) {
  const std::optional<double> value = readTypedDouble(text, locale);
  return value ? std::optional<float>(static_cast<float>(*value)) : std::nullopt;
}

QString localeNumberText(std::string_view digits, const QLocale& locale) {
  QString text;
  for (const char c : digits) {
    if (c == '.') text += locale.decimalPoint();
    else if (c == '-') text += locale.negativeSign();
    else text += QLatin1Char(c);
  }
  return text;
}

QString fittedNumberText(double value, const QString& shortest, const QLocale& locale,
                         const std::function<bool(const QString&)>& fits) {
  if (fits(shortest)) return shortest;
  const auto written = [&](std::chars_format format, int precision) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, format, precision).ptr;
    return localeNumberText(std::string_view(digits, static_cast<size_t>(end - digits)), locale);
  };
  const qsizetype mark = shortest.indexOf(locale.decimalPoint());
  const bool exponent = shortest.contains(QLatin1Char('e'));
  // "3,14159" has its mark at 1 and a size of 7, which gives 5 decimals, so the loop starts at 4
  // with "3,1416". An exponent text does not tell its decimals, so 17 is assumed and the loop
  // starts at 16.
  const int decimals = exponent ? 17 : mark < 0 ? 0 : static_cast<int>(shortest.size() - mark - 1);
  for (int d = decimals - 1; d >= 0; --d) {
    // Fixed notation of the largest doubles takes 309 digits before the point, hence a buffer far
    // larger than the one for exponent texts.
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, d).ptr;
    // Rounded to nothing, the text would name another value.
    double shown = 0;
    std::from_chars(digits, end, shown);
    // For 0.004 two decimals would give "0.00", so the loop stops and the exponent forms take
    // over, down to "4e-03".
    if (value != 0 && shown == 0) break;
    const QString text = localeNumberText(std::string_view(digits, static_cast<size_t>(end - digits)), locale);
    if (fits(text)) return text;
  }
  // A precision of d shows d + 1 significant digits, so this tries six down to two.
  for (int d = 5; d >= 1; --d)
    if (const QString text = written(std::chars_format::scientific, d); fits(text)) return text;
  return written(std::chars_format::scientific, 0);
}

QString fixedValueText(double value, int decimals) {
  return QString::fromStdString(formatC("%.*f", decimals, value));
}

QString timeText(double seconds, double fps) {
  const QString none = QStringLiteral("00:00:00");
  if (!std::isfinite(seconds) || std::fabs(seconds) >= kWholeLimit) return none;
  const double frames = (seconds - std::floor(seconds)) * fps;
  if (!std::isfinite(frames) || std::fabs(frames) >= kWholeLimit) return none;
  // 75.5 s at 24 fps: the half second gives 12 frames and the whole 75 split into 1 and 15, so the
  // text is "01:15:12".
  const auto whole = static_cast<long long>(std::trunc(seconds));
  return QString::fromStdString(
      formatC("%02lld:%02lld:%02lld", whole / 60, whole % 60, static_cast<long long>(std::trunc(frames))));
}

std::optional<double> readTypedTime(const QString& text, double fps) {
  // Dropped empty pieces move the later ones up: "1::12" reads as 1 minute and 12 seconds, not 12
  // frames.
  const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (pieces.size() < 2) return std::nullopt;
  const auto piece = [&](qsizetype i) { return i < pieces.size() ? readTypedDouble(pieces[i]).value_or(0.0) : 0.0; };
  // Keeps a rate of zero out of the division. "1:15:12" at 24 fps gives 60 + 15 + 0.5 = 75.5.
  const double perSecond = fps > 1 ? fps : 1.0;
  return piece(0) * 60 + piece(1) + piece(2) / perSecond;
}
