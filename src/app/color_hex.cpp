/*
 * Turns colour texts and meter levels into QColor values, without shared state that changes. Both
 * text readers share the hex digit test and the byte split, but one checks the whole text before
 * it builds a colour, while the other keeps whatever digits it has read up to the first other
 * character. The level scale stands apart and computes its channels directly.
 */
#include "app/color_hex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

const QColor kMagenta = QColor::fromRgbF(1.0f, 0.0f, 1.0f, 1.0f);

std::optional<uint64_t> hexDigit(QChar c) {
  // digitValue also accepts decimal digits of other scripts, so the limit of 128 keeps this to
  // ASCII.
  const int v = c.digitValue();
  if (v >= 0 && c.unicode() < 128) return uint64_t(v);
  const char16_t u = c.toLower().unicode();
  if (u >= u'a' && u <= u'f') return uint64_t(u - u'a' + 10);
  return std::nullopt;
}

// An unsigned 64-bit hexadecimal number with an optional sign; only zero may be negative.
std::optional<uint64_t> parseUnsignedHex(const QString& text) {
  qsizetype at = 0;
  bool negative = false;
  if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-'))) {
    negative = text.at(at) == QLatin1Char('-');
    ++at;
  }
  if (at == text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const std::optional<uint64_t> digit = hexDigit(text.at(at));
    // Tested before the shift: a value above max >> 4 has its top four bits in use, and the next
    // shift would push them out.
    if (!digit || value > (std::numeric_limits<uint64_t>::max() >> 4)) return std::nullopt;
    value = value << 4 | *digit;
  }
  if (negative && value != 0) return std::nullopt;
  return value;
}

float byteF(uint64_t value, int shift) { return float((value >> shift) & 0xFF) / 255.0f; }

QColor rgbOf(uint64_t value) { return QColor::fromRgbF(byteF(value, 16), byteF(value, 8), byteF(value, 0), 1.0f); }

}  // namespace

QColor colorFromHex(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  const auto blank = [&](qsizetype i) { return text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'); };
  while (begin < end && blank(begin)) ++begin;
  while (end > begin && blank(end - 1)) --end;
  QString hex = text.mid(begin, end - begin);
  if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
  if (hex.isEmpty()) return kMagenta;
  const std::optional<uint64_t> value = parseUnsignedHex(hex);
  if (!value) return kMagenta;
  // The length decides, not the value: "#FF800040" gives red 255, green 128, blue 0 and alpha
  // 64/255, about 0.25.
  if (hex.size() == 8) return QColor::fromRgbF(byteF(*value, 24), byteF(*value, 16), byteF(*value, 8), byteF(*value, 0));
  return rgbOf(*value);
}

QColor nsColorFromHex(const QString& text) {
  qsizetype at = text.startsWith(QLatin1Char('#')) ? 1 : 0;
  while (at < text.size() && text.at(at).isSpace()) ++at;
  if (text.mid(at, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) at += 2;
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const std::optional<uint64_t> digit = hexDigit(text.at(at));
    if (!digit) break;
    // A number beyond 64 bits reads as the largest one, as the text scanner does.
    value = value > (std::numeric_limits<uint64_t>::max() >> 4) ? std::numeric_limits<uint64_t>::max()
                                                                  : (value << 4 | *digit);
  }
  // Short texts are not expanded: "FFF" is 0x000FFF, so red 0, green 15, blue 255. A number held
  // at the maximum has all low bits set and gives white.
  return rgbOf(value);
}

QColor levelColor(float level) {
  // NaN is caught first because std::clamp would hand it through.
  const double x = std::isnan(level) ? 1.0 : std::clamp(double(level), 0.0, 1.0);
  if (x < 0.5) return QColor::fromRgbF(float(2 * x), 0.85f, 0.15f);
  // Green goes on from the 0.85 of the lower half: 0.425 at x = 0.75 and 0 at 1, where max stops
  // rounding from going below zero.
  return QColor::fromRgbF(1.0f, float(std::max(0.85 - 1.7 * (x - 0.5), 0.0)), 0.1f);
}
