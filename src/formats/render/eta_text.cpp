/*
 * Extrapolates the time an export still needs from its elapsed time and share done, taking the
 * pace so far as constant.
 */
#include "formats/render/eta_text.h"

#include "core/localized_text.h"

#include <cmath>

QString etaText(std::chrono::steady_clock::time_point start, double fraction,
                std::chrono::steady_clock::time_point now) {
  // Written as a negation so that a NaN fraction also gives no text.
  if (!(fraction > 0.02)) return {};
  const double elapsed = std::chrono::duration<double>(now - start).count();
  // 30 s elapsed at 0.25 done gives 30 / 0.25 - 30 = 90, shown as 1:30.
  const double remaining = elapsed / fraction - elapsed;
  // A remaining time too long to show in whole seconds is no estimate either.
  if (!(remaining > 1) || remaining > 1e9) return {};
  const auto s = static_cast<long long>(remaining);
  const QString left = talvenLocalized(QStringLiteral("eta_left"));
  if (s < 60) return QString::number(s) + QStringLiteral("s ") + left;
  return QString::number(s / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0')) +
         QLatin1Char(' ') + left;
}
