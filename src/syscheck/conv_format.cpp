#include "syscheck/conv_format.h"

#include <cmath>

const ConvFormat& ConvFormat::byID(const QString& id) {
  for (const ConvFormat& format : all)
    if (format.id == id) return format;
  return all[1];
}

QString convRateLabel(double hz) {
  const double khz = hz / 1000.0;
  return QString::asprintf(khz == std::floor(khz) ? "%.0f kHz" : "%.1f kHz", khz);
}

QString convVerifiedText(int bits, bool isFloat, double hz) {
  if (!(hz > 0)) return kConvNone;
  return convRateLabel(hz) + QStringLiteral(" / ") +
         (isFloat ? QStringLiteral("float") : QString::number(bits) + QStringLiteral("-bit"));
}

QString convSizeText(int64_t bytes) {
  const double mib = static_cast<double>(bytes) / 1048576.0;
  if (mib >= 1) return QString::asprintf("%.1f MB", mib);
  return QString::asprintf("%.0f KB", static_cast<double>(bytes) / 1024.0);
}

QString convMsText(double ms) { return QString::asprintf("%.0f ms", ms); }

QString convTotalTimeText(double ms) {
  if (ms >= 1000) return QString::asprintf("%.1f s", ms / 1000.0);
  return convMsText(ms);
}
