#include "app/value_text.h"

#include "core/number_text.h"

#include <QStringList>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// strtod follows the process locale, which Qt sets from the desktop at start-up.
locale_t cLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

// The UTF-8 bytes of a text that may be read as a number: not empty and not
// beginning with what strtod would skip or stop at.
std::optional<QByteArray> readableBytes(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  switch (text.front().unicode()) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r': case 0: return std::nullopt;
    default: break;
  }
  return text.toUtf8();
}

template <typename T, typename Read>
std::optional<T> readWhole(const QString& text, Read read) {
  const std::optional<QByteArray> bytes = readableBytes(text);
  if (!bytes) return std::nullopt;
  const char* begin = bytes->constData();
  char* end = nullptr;
  const T value = read(begin, &end, cLocale());
  // An embedded NUL also stops the reader short of the end.
  if (end != begin + bytes->size() || std::isnan(value)) return std::nullopt;
  return value;
}

constexpr double kWholeLimit = 9.2e18;  // below the largest 64-bit integer

}  // namespace

std::optional<float> readTypedFloat(const QString& text) { return readWhole<float>(text, strtof_l); }

std::optional<double> readTypedDouble(const QString& text) { return readWhole<double>(text, strtod_l); }

QString fixedValueText(double value, int decimals) {
  return QString::fromStdString(formatC("%.*f", decimals, value));
}

QString timeText(double seconds, double fps) {
  const QString none = QStringLiteral("00:00:00");
  if (!std::isfinite(seconds) || std::fabs(seconds) >= kWholeLimit) return none;
  const double frames = (seconds - std::floor(seconds)) * fps;
  if (!std::isfinite(frames) || std::fabs(frames) >= kWholeLimit) return none;
  const auto whole = static_cast<long long>(std::trunc(seconds));
  return QString::fromStdString(
      formatC("%02lld:%02lld:%02lld", whole / 60, whole % 60, static_cast<long long>(std::trunc(frames))));
}

std::optional<double> readTypedTime(const QString& text, double fps) {
  const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (pieces.size() < 2) return std::nullopt;
  const auto piece = [&](qsizetype i) { return i < pieces.size() ? readTypedDouble(pieces[i]).value_or(0.0) : 0.0; };
  const double perSecond = fps > 1 ? fps : 1.0;
  return piece(0) * 60 + piece(1) + piece(2) / perSecond;
}
