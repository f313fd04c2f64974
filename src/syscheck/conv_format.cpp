/*
 * Finds a target format by its id and turns rates, sizes and times into the short texts of result
 * rows and totals. The text for a written file is built on the rate label, and the total time
 * falls back to the row's form.
 */
#include "syscheck/conv_format.h"

#include "app/value_text.h"

#include <cmath>

const ConvFormat& ConvFormat::byID(const QString& id) {
  for (const ConvFormat& format : all)
    if (format.id == id) return format;
  // Index 1 is the "24" row, so reordering the array would change this fallback.
  return all[1];
}

QString convRateLabel(double hz) {
  const double khz = hz / 1000.0;
  // 44100 Hz becomes 44.1, not whole, so one decimal; 48000 becomes 48 and gets none.
  return fixedValueText(khz, khz == std::floor(khz) ? 0 : 1) + QStringLiteral(" kHz");
}

QString convVerifiedText(int bits, bool isFloat, double hz) {
  // Written as a negation so that a NaN rate gives the dash too.
  if (!(hz > 0)) return kConvNone;
  return convRateLabel(hz) + QStringLiteral(" / ") +
         (isFloat ? QStringLiteral("float") : QString::number(bits) + QStringLiteral("-bit"));
}

QString convSizeText(int64_t bytes) {
  const double mib = static_cast<double>(bytes) / 1048576.0;
  if (mib >= 1) return fixedValueText(mib, 1) + QStringLiteral(" MB");
  return fixedValueText(static_cast<double>(bytes) / 1024.0, 0) + QStringLiteral(" KB");
}

QString convMsText(double ms) { return fixedValueText(ms, 0) + QStringLiteral(" ms"); }

QString convTotalTimeText(double ms) {
  if (ms >= 1000) return fixedValueText(ms / 1000.0, 1) + QStringLiteral(" s");
  return convMsText(ms);
}
