/*
 * Maps a role to its colour and symbol by exact, case-sensitive comparison, so "Fail" or an empty
 * text falls through to the "ok" look in both functions.
 */
#include "tools/common/severity.h"

#include "app/fail_color.h"
#include "app/theme_manager.h"

QColor severityColor(const QString& role) {
  if (role == QLatin1String("fail")) return failColor();
  return themeColor(role == QLatin1String("warn") ? QStringLiteral("warn") : QStringLiteral("ok"));
}

QString severityIcon(const QString& role) {
  if (role == QLatin1String("fail")) return QStringLiteral("xmark.octagon.fill");
  if (role == QLatin1String("warn")) return QStringLiteral("exclamationmark.triangle.fill");
  return QStringLiteral("checkmark.circle.fill");
}
