/*
 * Asks the shared theme at each call, so no colour is cached here.
 */
#include "app/fail_color.h"

#include "app/theme_manager.h"

QColor failColor() {
  const bool themeHasFail = ThemeManager::shared().theme().roles.contains(QStringLiteral("fail"));
  return themeColor(themeHasFail ? QStringLiteral("fail") : QStringLiteral("warn"));
}
